/*
 * Turns the arguments into one start decision and into a line fit for the log. Switches match in
 * any letter case and position, and the first match in a fixed order of precedence decides the
 * action. The key mode's value is copied as typed; KeyModeFromSwitchValue judges it separately.
 */
#include "tool/core/CommandLine.h"

#include <cwchar>

namespace tpt {

const wchar_t kUsageText[] =
    L"Tamber PPT tool\n"
    L"\n"
    L"用法: TamberPptTool.exe [选项]\n"
    L"\n"
    L"不带参数直接运行：常驻托盘，检测到全屏放映就自动弹出浮条。\n"
    L"\n"
    L"选项:\n"
    L"  --autostart          设为开机自动启动（写注册表，不需要管理员）\n"
    L"  --no-autostart       取消开机自动启动\n"
    L"  --keymode <方式>     翻页按键注入方式\n"
    L"                         sendinput   默认\n"
    L"                         postmessage 默认方式翻页没反应时换它\n"
    L"  --force              无视放映状态强制显示浮条（排查用）\n"
    L"  --settings           直接打开设置窗口\n"
    L"  --help               显示这段说明";

namespace {

bool SameSwitch(const std::wstring& arg, const wchar_t* name) {
    return _wcsicmp(arg.c_str(), name) == 0;
}

bool HasSwitch(const std::vector<std::wstring>& args, const wchar_t* name) {
    for (const auto& arg : args) {
        if (SameSwitch(arg, name))
            return true;
    }
    return false;
}

}  // namespace

StartDecision DecideStart(const std::vector<std::wstring>& args) {
    StartDecision decision;
    // Help wins over all else, then autostart on, autostart off and the key mode. "--force
    // --autostart" therefore only enables autostart, and force is not read.
    if (HasSwitch(args, L"--help") || HasSwitch(args, L"-h")) {
        decision.action = StartAction::ShowUsage;
        return decision;
    }
    if (HasSwitch(args, L"--autostart")) {
        decision.action = StartAction::EnableAutostart;
        return decision;
    }
    if (HasSwitch(args, L"--no-autostart")) {
        decision.action = StartAction::DisableAutostart;
        return decision;
    }
    // With --keymode as the last argument no value is set, but the action is still SetKeyMode.
    if (HasSwitch(args, L"--keymode")) {
        decision.action = StartAction::SetKeyMode;
        // The value follows the first --keymode that is not the last argument.
        for (size_t i = 0; i + 1 < args.size(); ++i) {
            if (SameSwitch(args[i], L"--keymode")) {
                decision.keyModeValue = args[i + 1];
                break;
            }
        }
        return decision;
    }
    decision.action = StartAction::Resident;
    // These two only modify a resident start and can be combined; unknown arguments are ignored.
    decision.force = HasSwitch(args, L"--force");
    decision.settings = HasSwitch(args, L"--settings");
    return decision;
}

// Known switches are repeated as typed and other arguments only counted, so free text such as a
// path stays out of the result. "--force a.txt" gives "--force (+1 other argument)".
std::wstring SwitchesForLog(const std::vector<std::wstring>& args) {
    static const wchar_t* const kSwitches[] = {L"--help",         L"-h",        L"--autostart",
                                               L"--no-autostart", L"--keymode", L"--force",
                                               L"--settings"};
    std::wstring text;
    size_t others = 0;
    auto add = [&text](const std::wstring& part) {
        if (!text.empty())
            text += L' ';
        text += part;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        bool known = false;
        for (const wchar_t* name : kSwitches)
            known = known || SameSwitch(args[i], name);
        if (known) {
            // A key mode's value is repeated only when it directly follows --keymode and is one of
            // the two valid words.
            add(args[i]);
        } else if (i > 0 && SameSwitch(args[i - 1], L"--keymode") &&
                   KeyModeFromSwitchValue(args[i]) >= 0) {
            add(args[i]);
        } else {
            ++others;
        }
    }
    if (others > 0)
        add(L"(+" + std::to_wstring(others) +
            (others == 1 ? L" other argument)" : L" other arguments)"));
    return text.empty() ? L"none" : text;
}

// Unlike the switches, the value must match exactly: "SendInput" gives -1, which stands for no
// valid mode.
int KeyModeFromSwitchValue(const std::wstring& value) {
    if (value == L"postmessage")
        return 1;
    if (value == L"sendinput")
        return 0;
    return -1;
}

}  // namespace tpt

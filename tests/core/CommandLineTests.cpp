/*
 * Checks how the program's arguments become one start action with its flags, which words choose a
 * key mode, what may be logged of the arguments, and the exact usage text. DecideStart hands on
 * the --keymode value as typed, and KeyModeFromSwitchValue judges it separately, so a wrong word
 * still gives the SetKeyMode action. SwitchesForLog reads the same arguments but repeats only
 * words it knows. The functions are called directly with lists of arguments, and no process is
 * started.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tool/core/CommandLine.h"

namespace tpt {
namespace {

// One list of arguments and the whole decision expected from it; force and settings are flags
// beside the action, not actions themselves.
struct DecideCase {
    std::vector<std::wstring> args;
    StartAction action;
    std::wstring keyModeValue;
    bool force;
    bool settings;
};

// The first rule is meant, not the first argument: --autostart wins although --no-autostart stands
// before it, and help wins over --autostart. Switches match in any letter case, while /help and
// foo are passed over.
TEST(DecideStart, FirstRuleThatAppliesWins) {
    const DecideCase cases[] = {
        {{}, StartAction::Resident, L"", false, false},
        {{L"--HELP"}, StartAction::ShowUsage, L"", false, false},
        {{L"-H"}, StartAction::ShowUsage, L"", false, false},
        {{L"--autostart", L"--help"}, StartAction::ShowUsage, L"", false, false},
        {{L"--no-autostart", L"--autostart"}, StartAction::EnableAutostart, L"", false, false},
        {{L"--No-Autostart"}, StartAction::DisableAutostart, L"", false, false},
        {{L"--keymode"}, StartAction::SetKeyMode, L"", false, false},
        {{L"--keymode", L"SendInput"}, StartAction::SetKeyMode, L"SendInput", false, false},
        {{L"--keymode", L"postmessage", L"--keymode", L"sendinput"},
         StartAction::SetKeyMode,
         L"postmessage",
         false,
         false},
        // A --keymode that is the last argument gives no value; an earlier one does.
        {{L"x", L"--keymode", L"foo", L"--keymode"}, StartAction::SetKeyMode, L"foo", false, false},
        {{L"--force", L"foo", L"/help"}, StartAction::Resident, L"", true, false},
        {{L"--SETTINGS"}, StartAction::Resident, L"", false, true},
        {{L"--force", L"--settings"}, StartAction::Resident, L"", true, true},
    };
    for (const auto& c : cases) {
        StartDecision d = DecideStart(c.args);
        std::wstring joined;
        for (const auto& a : c.args)
            joined += a + L" ";
        // Narrowing character by character is enough here because the arguments in the table are
        // plain ASCII.
        SCOPED_TRACE(testing::Message() << "args: " << std::string(joined.begin(), joined.end()));
        EXPECT_EQ(d.action, c.action);
        EXPECT_EQ(d.keyModeValue, c.keyModeValue);
        EXPECT_EQ(d.force, c.force);
        EXPECT_EQ(d.settings, c.settings);
    }
}

// Unlike the switches, the value must match exactly; -1 stands for every word not accepted, the
// empty one included.
TEST(DecideStart, KeyModeValuesAreCaseSensitive) {
    EXPECT_EQ(KeyModeFromSwitchValue(L"postmessage"), 1);
    EXPECT_EQ(KeyModeFromSwitchValue(L"sendinput"), 0);
    EXPECT_EQ(KeyModeFromSwitchValue(L"SendInput"), -1);
    EXPECT_EQ(KeyModeFromSwitchValue(L""), -1);
    EXPECT_EQ(KeyModeFromSwitchValue(L"foo"), -1);
}

// The whole text, line by line as the presenter reads it: the columns are
// aligned by spaces, lines are separated by one line feed, none at the end.
TEST(SwitchesForLog, NamesKnownSwitchesAndOnlyCountsTheRest) {
    struct Case {
        std::vector<std::wstring> args;
        std::wstring logged;
    };
    // Known switches come first, as typed, then the number of the others, with the singular for
    // one. A mode word counts as known only after --keymode, so sendinput alone is just counted.
    const Case cases[] = {
        {{}, L"none"},
        {{L"--FORCE", L"--settings"}, L"--FORCE --settings"},
        {{L"--keymode", L"postmessage"}, L"--keymode postmessage"},
        // A value that is not one of the words may be anything a user typed.
        {{L"--keymode", L"C:\\Users\\me\\talk.pptx"}, L"--keymode (+1 other argument)"},
        {{L"foo", L"/help", L"-h"}, L"-h (+2 other arguments)"},
        {{L"sendinput"}, L"(+1 other argument)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SwitchesForLog(c.args), c.logged);
}

TEST(UsageText, IsExactlyTheUsageLines) {
    const std::wstring expected =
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
    // Compared as a std::wstring, so the characters are compared and a difference is printed in
    // full.
    EXPECT_EQ(std::wstring(kUsageText), expected);
}

}  // namespace
}  // namespace tpt

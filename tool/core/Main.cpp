// Entry point of TamberPptTool.exe: one-shot switches, the single resident
// instance, and the ordered start-up and shutdown around the message loop.

#include <windows.h>
#include <shellapi.h>

#include <memory>
#include <string>
#include <vector>

#include "common/Autostart.h"
#include "common/Log.h"
#include "common/Paint.h"
#include "common/ReleaseVersion.h"
#include "common/Settings.h"
#include "common/WinHandles.h"
#include "tool/core/App.h"
#include "tool/core/CommandLine.h"
#include "tool/core/SecondStart.h"
#include "tool/settings/SettingsWindow.h"
#include "tool/show/ShowIntegrity.h"

namespace {

const wchar_t kTitle[] = L"Tamber PPT tool";

void Message(const std::wstring& text, UINT icon) {
    ::MessageBoxW(nullptr, text.c_str(), kTitle, icon);
}

std::vector<std::wstring> CommandArguments() {
    std::vector<std::wstring> args;
    int count = 0;
    tpt::UniqueLocalMem memory(::CommandLineToArgvW(::GetCommandLineW(), &count));
    auto** argv = static_cast<wchar_t**>(memory.get());
    if (!argv)
        return args;
    for (int i = 1; i < count; ++i)
        args.emplace_back(argv[i]);
    return args;  // the array is released here, before anything else happens
}

int RunOneShot(const tpt::StartDecision& decision) {
    using tpt::StartAction;
    switch (decision.action) {
        case StartAction::ShowUsage:
            Message(tpt::kUsageText, MB_ICONINFORMATION);
            return 0;
        case StartAction::EnableAutostart: {
            bool ok = tpt::SetAutostart(true);
            Message(ok ? L"已设为开机自动启动" : L"设置失败", MB_ICONINFORMATION);
            return ok ? 0 : 1;
        }
        case StartAction::DisableAutostart: {
            bool ok = tpt::SetAutostart(false);
            Message(ok ? L"已取消开机自动启动" : L"取消失败", MB_ICONINFORMATION);
            return ok ? 0 : 1;
        }
        case StartAction::SetKeyMode: {
            tpt::Settings settings;
            tpt::LoadSettingsForStart(settings);
            int mode = tpt::KeyModeFromSwitchValue(decision.keyModeValue);
            if (mode < 0) {
                Message(L"--keymode 需要跟 sendinput 或 postmessage", MB_ICONINFORMATION);
                return 2;
            }
            settings.keyMode = mode;
            tpt::SaveSettings(settings, tpt::SettingsKeys::KeyMode);
            // A running copy takes the new mode at once; it reads it from the file.
            if (HWND resident = ::FindWindowW(tpt::kControlWindowClass, nullptr))
                ::PostMessageW(resident, tpt::WM_KEYMODE_CHANGED, 0, 0);
            Message(L"翻页按键方式已设为 " + decision.keyModeValue, MB_ICONINFORMATION);
            return 0;
        }
        case StartAction::Resident:
            break;
    }
    return -1;
}

// threadsEnded: false when a thread that may still be inside GDI+ was left running.
int RunResident(HINSTANCE instance, bool force, bool& threadsEnded) {
    int exitCode = 0;
    {
        auto app = std::make_unique<tpt::App>(instance);
        if (!app->Start(force)) {
            tpt::Log::Write(L"start failed: " + app->FailureText());
            Message(app->FailureText(), MB_ICONERROR);
            threadsEnded = app->Shutdown();
            return 1;
        }
        MSG msg;
        while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        exitCode = 0;
        threadsEnded = app->Shutdown();
    }  // the App's members go in reverse order: poller, tray, lists, overlays
    return exitCode;
}

// Another copy holds the single-instance mark; false when this one is to be
// resident after all.
bool HandOverToResident(const tpt::StartDecision& decision, tpt::InstanceMark mark) {
    tpt::SecondStartFacts facts;
    facts.mark = mark;
    facts.settings = decision.settings;
    facts.self = tpt::ReadIntegrity(0);
    HWND resident = ::FindWindowW(tpt::kControlWindowClass, nullptr);
    DWORD residentProcess = 0;
    if (resident && ::GetWindowThreadProcessId(resident, &residentProcess) && residentProcess)
        facts.resident = tpt::ReadIntegrity(residentProcess);
    const wchar_t* what = mark == tpt::InstanceMark::AccessDenied
                              ? L"another instance is resident (its mark is out of reach: "
                                L"another integrity level)"
                              : L"another instance is resident";
    switch (tpt::DecideSecondStart(facts)) {
        case tpt::SecondStart::Resident:
            return false;
        case tpt::SecondStart::SayRunning:
            tpt::Log::Write(std::wstring(what) + L": this elevated start said so and ended");
            Message(tpt::kElevatedStartText, MB_ICONINFORMATION);
            return true;
        case tpt::SecondStart::SaySettingsOutOfReach:
            tpt::Log::Write(std::wstring(what) +
                            L": it runs elevated, out of reach of the settings asked for");
            Message(tpt::kSettingsOutOfReachText, MB_ICONINFORMATION);
            return true;
        case tpt::SecondStart::HandOver:
            break;
    }
    // The window already open comes to the front; this start has the right to
    // raise it, the resident copy may not have.
    std::wstring said = what;
    if (decision.settings && tpt::BringSettingsWindowToFront()) {
        said += L": its settings window brought to the front";
    } else if (decision.settings && resident) {
        ::AllowSetForegroundWindow(residentProcess);
        ::PostMessageW(resident, tpt::WM_OPEN_SETTINGS, 0, 0);
        ::Sleep(120);
        said += L": settings asked of it";
    }
    tpt::Log::Write(said);
    return true;
}

int RunProgram(HINSTANCE instance, const tpt::StartDecision& decision) {
    if (decision.action != tpt::StartAction::Resident)
        return RunOneShot(decision);

    // The mark stays held until the process ends; it is never closed.
    ::SetLastError(0);
    HANDLE mutex = ::CreateMutexW(nullptr, TRUE, tpt::kSingleInstanceMutex);
    const tpt::InstanceMark mark = tpt::ClassifyInstanceMark(mutex, ::GetLastError());
    if (mark == tpt::InstanceMark::AlreadyExists || mark == tpt::InstanceMark::AccessDenied) {
        if (HandOverToResident(decision, mark))
            return 0;
    }
    int exitCode = 0;
    {
        tpt::GdiplusSession gdiplus;
        if (!gdiplus.ok()) {
            tpt::Log::Write(L"GDI+ did not start");
            Message(L"GDI+ 初始化失败", MB_ICONERROR);
            return 1;
        }
        if (decision.settings) {
            tpt::Settings settings;
            tpt::LoadSettingsForStart(settings);
            tpt::RunSettingsWindow(nullptr, settings);
            return 0;
        }
        bool threadsEnded = true;
        exitCode = RunResident(instance, decision.force, threadsEnded);
        if (!threadsEnded) {
            tpt::Log::Write(
                L"exit: the picture writer still runs; GDI+ is left to the process exit");
            gdiplus.Release();
        }
    }  // GDI+ shuts down after every GDI+ object is gone
    return exitCode;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    const std::vector<std::wstring> args = CommandArguments();
    tpt::Log::Open(tpt::kToolLogName);
    tpt::Log::Write(std::wstring(L"start: version ") + tpt::ReleaseVersionText() + L", process " +
                    std::to_wstring(::GetCurrentProcessId()) + L", switches " +
                    tpt::SwitchesForLog(args));
    const int exitCode = RunProgram(instance, tpt::DecideStart(args));
    tpt::Log::Write(L"exit: code " + std::to_wstring(exitCode));
    tpt::Log::Flush(tpt::kLogExitWaitMs);
    return exitCode;
}

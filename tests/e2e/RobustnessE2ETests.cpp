// The real TamberPptTool.exe where a presenter's day goes wrong: its settings
// window closed from another process, a presentation program that stops
// answering at 退出, and a notification area that starts again.

#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cwchar>

#include "ToolHarness.h"
#include "common/ProgramNames.h"
#include "support/FakeShow.h"
#include "support/TestPaths.h"
#include "support/TestWindows.h"
#include "support/Wait.h"

namespace tpt::test {
namespace {

using namespace std::chrono_literals;

constexpr wchar_t kSettingsClass[] = L"TamberPptToolSettings";

TEST(RobustnessE2E, StandaloneSettingsClosedFromAnotherProcessEndsAndFreesTheTool) {
    auto settingsRun = ToolRun::Start({L"--settings"});
    ASSERT_TRUE(settingsRun);
    HWND settings = WaitForTopLevelWindow(kSettingsClass, settingsRun->Id(), 15s);
    ASSERT_TRUE(settings) << "--settings opened no window";
    // Idle: its loop waits in GetMessageW, with nothing posted to come.
    DWORD_PTR answered = 0;
    ASSERT_TRUE(::SendMessageTimeoutW(settings, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &answered));

    // What Task Manager's End task does: WM_CLOSE sent from outside.
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(settings, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, 5000, &result);
    ASSERT_TRUE(WaitUntil([&] { return !::IsWindow(settings); }, 10s)) << "the window stayed";
    ASSERT_TRUE(settingsRun->Process().WaitForExit(10s))
        << "the settings program lived on without its window";
    EXPECT_EQ(settingsRun->Process().ExitCode(), 0u);

    // The single-instance mark went with it: the tool starts again.
    auto resident = ToolRun::Start({}, settingsRun->AppData());
    ASSERT_TRUE(resident);
    EXPECT_TRUE(resident->ControlWindow(15s)) << "a later start found the tool still running";
    EXPECT_TRUE(resident->CloseByControlWindow());
}

TEST(RobustnessE2E, ExitWaitsOnlyABoundedTimeForAPresentationProgramThatStoppedAnswering) {
    FakeShowOptions options;
    options.progId = L"PowerPoint.Application";
    options.blockMs = 15000;  // every position read hangs far beyond the shutdown's patience
    std::wstring error;
    auto show = FakeShow::Start(options, &error);
    ASSERT_TRUE(show) << Narrow(error);
    auto tool = ToolRun::Start({});
    ASSERT_TRUE(tool);
    ASSERT_TRUE(tool->WaitForOverlays(true, 15s));
    // A read is under way and does not come back.
    ASSERT_TRUE(WaitUntil([&] { return !show->Reads("CurrentShowPosition").empty(); }, 15s));
    ASSERT_TRUE(tool->WaitForIdle());

    const auto started = std::chrono::steady_clock::now();
    HWND control = tool->ControlWindow();
    ASSERT_TRUE(control);
    ::PostMessageW(control, WM_CLOSE, 0, 0);
    const bool ended = tool->Process().WaitForExit(12s);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    std::printf("the tool ended %lld ms after WM_CLOSE with a read hanging\n",
                static_cast<long long>(took.count()));
    ASSERT_TRUE(ended) << "退出 hangs while the show does not answer";
    EXPECT_EQ(tool->Process().ExitCode(), 0u);
    EXPECT_LT(took, 8s) << "the shutdown waited for the hanging read";
    show->End(30s);
}

bool TrayIconPresent(HWND control) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = control;
    data.uID = 1;
    data.uFlags = NIF_TIP;
    wcsncpy(data.szTip, L"Tamber PPT tool", 127);
    return ::Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

TEST(RobustnessE2E, TheTrayIconComesBackWhenTheNotificationAreaStartsAgain) {
    auto tool = ToolRun::Start({});
    ASSERT_TRUE(tool);
    HWND control = tool->ControlWindow();
    ASSERT_TRUE(control);
    ASSERT_TRUE(WaitUntil([&] { return TrayIconPresent(control); }, 10s));

    // A restarted notification area has lost every icon, then tells every window.
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = control;
    data.uID = 1;
    ASSERT_TRUE(::Shell_NotifyIconW(NIM_DELETE, &data));
    ASSERT_FALSE(TrayIconPresent(control));
    const UINT taskbarCreated = ::RegisterWindowMessageW(L"TaskbarCreated");
    ASSERT_NE(taskbarCreated, 0u);
    ::PostMessageW(HWND_BROADCAST, taskbarCreated, 0, 0);
    EXPECT_TRUE(WaitUntil([&] { return TrayIconPresent(control); }, 10s))
        << "the icon, and with it 设置… and 退出, stayed gone";

    // A second notice while the icon is there leaves exactly one icon.
    ::PostMessageW(HWND_BROADCAST, taskbarCreated, 0, 0);
    ASSERT_TRUE(tool->WaitForIdle());
    EXPECT_TRUE(TrayIconPresent(control));
    EXPECT_TRUE(tool->CloseByControlWindow());
    EXPECT_FALSE(TrayIconPresent(control)) << "the icon outlived the tool";
}

}  // namespace
}  // namespace tpt::test

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

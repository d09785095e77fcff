// The real TamberPptTool.exe where a presenter's day goes wrong: its settings
// window closed from another process, a presentation program that stops
// answering at 退出, and a notification area that starts again.

#include <windows.h>
#include <sddl.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <vector>

#include "PageLabels.h"
#include "ToolHarness.h"
#include "common/ProgramNames.h"
#include "common/WinHandles.h"
#include "support/FakeShow.h"
#include "support/TestPaths.h"
#include "support/TestWindows.h"
#include "support/Wait.h"
#include "tool/overlay/Toolbar.h"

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
    ASSERT_TRUE(WaitForIdle(settings));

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

// PowerPoint open without a show stops answering (it is asked first), while
// WPS Presentation shows on the projector: the read held by PowerPoint is given
// up at its deadline, PowerPoint is left out for a while (said once in the
// log), and the page bars read the show and follow its turns.
TEST(RobustnessE2E, AProgramThatStopsAnsweringDoesNotHoldThePageOfTheShownOne) {
    FakeShowOptions editing;
    editing.progId = L"PowerPoint.Application";
    editing.captioned = true;
    editing.noShow = true;
    editing.monitor = 0;
    std::wstring error;
    auto hanging = FakeShow::Start(editing, &error);
    ASSERT_TRUE(hanging) << Narrow(error);
    hanging->HoldReads(true);
    FakeShowOptions o;
    o.image = L"wps.exe";
    o.progId = L"KWPP.Application";
    o.monitor = 1;  // the projector, 1280x1024
    o.start = 3;
    o.slides = 12;
    auto shown = FakeShow::Start(o, &error);
    ASSERT_TRUE(shown) << Narrow(error);
    auto tool = ToolRun::Start({});
    ASSERT_TRUE(tool);
    ASSERT_TRUE(tool->WaitForOverlays(true, 15s));
    std::vector<HWND> bars;
    ASSERT_TRUE(WaitUntil(
        [&] {
            bars = tool->VisibleBars();
            return bars.size() >= 3;
        },
        15s));
    const std::vector<HWND> pageBars = {bars.front(), bars.back()};
    ReferencePageBar reference(1024, 96);
    ASSERT_TRUE(reference.ok());
    EXPECT_TRUE(WaitUntil([&] { return LabelsRead(pageBars, reference, 3, 12); }, 20s))
        << "the program that stopped answering holds the page bars";
    EXPECT_TRUE(hanging->ReadHeld()) << "the hold was not met: nothing was shown";
    shown->PostKey(VK_NEXT);
    EXPECT_TRUE(WaitUntil([&] { return LabelsRead(pageBars, reference, 4, 12); }, 15s))
        << "the page turned in the show did not reach the page bars";

    const std::string log = ReadFileText(tool->AppData() + L"\\TamberPptTool\\log.txt");
    size_t said = 0;
    for (size_t at = log.find("did not answer within"); at != std::string::npos;
         at = log.find("did not answer within", at + 1))
        ++said;
    EXPECT_EQ(said, 1u) << "the program that did not answer is said once in the log";
    hanging->HoldReads(false);
    EXPECT_TRUE(tool->CloseByControlWindow());
    EXPECT_TRUE(shown->End());
    EXPECT_TRUE(hanging->End());
}

// A sloping straight line across the left half of the slide.
std::vector<POINT> StrokePath() {
    std::vector<POINT> points;
    for (int i = 0; i <= 50; ++i) {
        const double t = i / 50.0;
        points.push_back(POINT{static_cast<LONG>(200 + 500 * t), static_cast<LONG>(600 - 100 * t)});
    }
    return points;
}

TEST(RobustnessE2E, APresenterViewOfTheSameProgramKeepsTheShowAndThePen) {
    constexpr uint32_t kRed = 0xFFFF3B30;  // the default pen colour
    FakeShowOptions options;
    options.secondWindowAfterMs = 8000;
    std::unique_ptr<FakeShow> show;
    std::unique_ptr<ToolRun> tool;
    OverlayBars bars;
    const std::wstring failed = StartShowAndTool(options, &show, &tool, &bars);
    ASSERT_TRUE(failed.empty()) << Narrow(failed);
    const ToolbarLayout layout = ComputeToolbarLayout(bars.unit);
    const Button* pen = FindToolbarButton(layout, ToolbarCommand::Pen);
    ASSERT_TRUE(pen);
    tool->Click(CentreOf(bars.toolbar, &pen->rect));
    ASSERT_TRUE(WaitUntil([&] { return !tool->CanvasClickThrough(); }, 15s));
    const auto path = StrokePath();
    ASSERT_TRUE(tool->Drag(path));
    ASSERT_TRUE(WaitUntil([&] { return CoveredFraction(path, kRed) > 0.8; }, 15s))
        << "no ink to keep";

    HWND second = show->WaitForSecondWindow(30s);
    ASSERT_TRUE(second) << "the fake opened no second window";
    ASSERT_TRUE(tool->WaitForIdle());
    // Several ticks with the second window on top: the show is not taken up
    // afresh, which would clear the ink and go back to the pointer. (Whether
    // the ink still shows cannot be read here: without a window manager the
    // second window is stacked over every window of this display.)
    EXPECT_FALSE(WaitUntil([&] { return tool->CanvasClickThrough(); }, 3s))
        << "the second window of the same program was taken for a new show";
    EXPECT_TRUE(tool->CanvasVisible());
    EXPECT_TRUE(IsAbove(tool->Canvas(), second)) << "the overlays went below the second window";
    EXPECT_TRUE(tool->CloseByControlWindow());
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

// A copy started as administrator makes its single-instance mark out of reach
// of a normal start (CreateMutexW fails with ERROR_ACCESS_DENIED): the start
// is a second copy all the same and ends, instead of drawing a second overlay
// set. Wine runs every process at one level, so the test makes the mark
// itself, with a DACL that lets nobody open it.
TEST(RobustnessE2E, AStartWhoseSingleInstanceMarkIsOutOfReachIsNoSecondCopy) {
    PSECURITY_DESCRIPTOR raw = nullptr;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:", SDDL_REVISION_1, &raw,
                                                                       nullptr));
    UniqueLocalMem descriptor(raw);
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor.get(), FALSE};
    UniqueHandle mark(::CreateMutexW(&attributes, TRUE, kSingleInstanceMutex));
    ASSERT_TRUE(mark);
    ASSERT_NE(::GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << "a tool still runs";
    ::SetLastError(0);
    ASSERT_FALSE(UniqueHandle(::CreateMutexW(nullptr, TRUE, kSingleInstanceMutex)));
    ASSERT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    for (const std::vector<std::wstring>& args :
         {std::vector<std::wstring>{}, std::vector<std::wstring>{L"--settings"}}) {
        SCOPED_TRACE(args.empty() ? "no switch" : "--settings");
        auto second = ToolRun::Start(args);
        ASSERT_TRUE(second);
        ASSERT_TRUE(second->Process().WaitForExit(15s)) << "a second copy stayed resident";
        EXPECT_EQ(second->Process().ExitCode(), 0u);
        EXPECT_FALSE(FindTopLevelWindow(kControlClass, second->Id(), false));
        const std::string log = ReadFileText(second->AppData() + L"\\TamberPptTool\\log.txt");
        EXPECT_NE(log.find("another instance is resident (its mark is out of reach"),
                  std::string::npos)
            << log;
    }

    // The mark gone, the tool starts as ever.
    mark.reset();
    auto resident = ToolRun::Start({});
    ASSERT_TRUE(resident);
    EXPECT_TRUE(resident->ControlWindow(15s)) << "the tool did not start once the mark went";
    EXPECT_TRUE(resident->CloseByControlWindow());
}

}  // namespace
}  // namespace tpt::test

// The log of the real TamberPptTool.exe: a one-shot start and a resident
// start with its end, each recorded with version, switches and exit code in
// the program's own APPDATA; a full log handed on to the one old file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "e2e/ToolHarness.h"
#include "support/AppData.h"
#include "support/FakeShow.h"
#include "support/MessageBoxes.h"
#include "support/TestPaths.h"
#include "support/TestProcess.h"
#include "support/Wait.h"
#include "tool/overlay/PageBar.h"
#include "tool/overlay/Toolbar.h"

namespace tpt::test {
namespace {

using namespace std::chrono_literals;

std::wstring LogPath(const std::wstring& appData) {
    return appData + L"\\TamberPptTool\\log.txt";
}

// The lines without their time stamps.
std::vector<std::string> Events(const std::wstring& path) {
    std::vector<std::string> events;
    for (const std::string& line : ReadFileLines(path))
        events.push_back(line.size() > 24 ? line.substr(24) : std::string());
    return events;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    return all;
}

TEST(ToolLogE2E, OneShotStartRecordsItsSwitchesAndExitCode) {
    TempFolder appData(L"log-oneshot");
    LaunchOptions options;
    options.arguments = {L"--keymode", L"foo"};
    options.environment[L"APPDATA"] = appData.Path();
    std::wstring error;
    auto tool = TestProcess::Launch(ToolExePath(), options, &error);
    ASSERT_TRUE(tool) << Narrow(error);
    auto box = WaitForMessageBox(tool->Id(), 20000);
    ASSERT_TRUE(box) << "no message box";
    PressOk(box->window);
    ASSERT_TRUE(tool->WaitForExit(20s));
    EXPECT_EQ(tool->ExitCode().value_or(259), 2u);

    const std::vector<std::string> events = Events(LogPath(appData.Path()));
    ASSERT_EQ(events.size(), 2u) << Joined(events);
    // The value is not one of the two words: only counted, never written.
    EXPECT_EQ(events[0], "start: version " TPT_RELEASE_VERSION ", process " +
                             std::to_string(tool->Id()) +
                             ", switches --keymode (+1 other argument)");
    EXPECT_EQ(events[1], "exit: code 2");
}

TEST(ToolLogE2E, ResidentRunRecordsStartUpdateCheckAndEndAndRotatesAFullLog) {
    TempFolder appData(L"log-resident");
    // A log one line short of full: this run's lines begin a new file.
    const std::string old(512 * 1024 - 10, 'x');
    appData.WriteFile(L"TamberPptTool\\log.txt", old);
    auto tool = ToolRun::Start({L"--force"}, appData.Path());
    ASSERT_TRUE(tool);
    ASSERT_TRUE(tool->WaitForOverlays(true, 20s));
    // The check of the built-in site ends one way or another, once.
    const std::wstring path = LogPath(appData.Path());
    auto checkLines = [&] {
        size_t n = 0;
        for (const std::string& e : Events(path))
            n += e.rfind("update check: ", 0) == 0;
        return n;
    };
    EXPECT_TRUE(WaitUntil([&] { return checkLines() >= 1; }, 30s)) << Joined(Events(path));
    ASSERT_TRUE(tool->CloseByControlWindow());

    const std::vector<std::string> events = Events(path);
    std::printf("  the resident run's log:\n%s", Joined(events).c_str());
    ASSERT_GE(events.size(), 3u) << Joined(events);
    EXPECT_EQ(events.front(), "start: version " TPT_RELEASE_VERSION ", process " +
                                  std::to_string(tool->Id()) + ", switches --force");
    EXPECT_EQ(events.back(), "exit: code 0");
    EXPECT_EQ(checkLines(), 1u);
    EXPECT_EQ(ReadFileText(path + L".1"), old);
}

// The show's lines of the log, in order: taken up, away, back, ended, continued.
std::vector<std::string> ShowLines(const std::wstring& path) {
    std::vector<std::string> lines;
    for (const std::string& e : Events(path)) {
        if (e.rfind("show ", 0) == 0)
            lines.push_back(e.substr(0, e.find(':')));
    }
    return lines;
}

// With ink on two slides (the tool bar, a page bar and the canvas clicked),
// the detection tick goes on while the overlays are hidden: a show window away
// for longer than the limit ends the show then (and continues it when it is
// back), and one destroyed ends it at the next tick, with nothing between.
TEST(ToolLogE2E, TheEndOfAShowIsSeenAtTheNextTickWithInkOnTwoSlides) {
    TempFolder appData(L"log-show-end");
    FakeShowOptions o;
    o.slides = 5;
    o.progId = L"PowerPoint.Application";
    std::wstring error;
    auto show = FakeShow::Start(o, &error);
    ASSERT_TRUE(show) << Narrow(error);
    auto tool = ToolRun::Start({}, appData.Path());
    ASSERT_TRUE(tool);
    ASSERT_TRUE(tool->WaitForOverlays(true, 20s));
    const std::vector<HWND> shown = tool->VisibleBars();
    ASSERT_EQ(shown.size(), 3u);
    const int unit = WindowRectOf(shown[1]).bottom - WindowRectOf(shown[1]).top;
    const ToolbarLayout layout = ComputeToolbarLayout(unit);
    tool->Click(CentreOf(shown[1], &FindToolbarButton(layout, ToolbarCommand::Pen)->rect));
    ASSERT_TRUE(WaitUntil([&] { return !tool->CanvasClickThrough(); }, 15s));
    auto line = [](int y) {
        std::vector<POINT> points;
        for (int i = 0; i <= 30; ++i)
            points.push_back(POINT{200 + 15 * i, y});
        return points;
    };
    ASSERT_TRUE(tool->Drag(line(400)));
    const BarLayout pageLayout = ComputePageBarLayout(unit);
    tool->Click(CentreOf(shown[0], &FindPageBarButton(pageLayout, PageBarCommand::Next)->rect));
    ASSERT_TRUE(WaitUntil([&] { return show->Slide() == 2; }, 15s));
    ASSERT_TRUE(tool->Drag(line(600)));
    ASSERT_TRUE(tool->WaitForIdle());
    const std::wstring path = LogPath(appData.Path());
    ASSERT_EQ(ShowLines(path), std::vector<std::string>{"show taken up"});

    // Away for more than twice the limit: the end is seen while the window is still
    // away, and the window back continues the show.
    show->HideWindowFor(5000ms);
    ASSERT_TRUE(WaitUntil([&] { return ShowLines(path).size() >= 4; }, 20s))
        << Joined(Events(path));
    ASSERT_TRUE(tool->WaitForOverlays(true, 20s));
    EXPECT_EQ(ShowLines(path), (std::vector<std::string>{
                                   "show taken up", "show window away (hidden, moved or resized)",
                                   "show ended", "show continued (back within a minute)"}))
        << Joined(Events(path));

    // The window destroyed: the show ends at the next tick, nothing away first.
    ASSERT_TRUE(tool->WaitForIdle());
    EXPECT_TRUE(show->End());
    ASSERT_TRUE(WaitUntil([&] { return ShowLines(path).size() >= 5; }, 20s))
        << Joined(Events(path));
    const std::vector<std::string> events = Events(path);
    EXPECT_NE(std::find(events.begin(), events.end(), "show ended: its window is gone"),
              events.end())
        << Joined(events);
    EXPECT_EQ(ShowLines(path).size(), 5u) << Joined(events);
    ASSERT_TRUE(tool->WaitForOverlays(false, 20s));
    EXPECT_TRUE(tool->CloseByControlWindow());
}

}  // namespace
}  // namespace tpt::test

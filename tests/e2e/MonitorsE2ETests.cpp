// The rooms presenters use, seen from outside: a laptop (1920x1080 at 0,0,
// primary) with a projector beside it (1280x1024 at 1920,0). The show on the
// projector, the program's presenter view on the laptop above or below it,
// the overlays shown again after the settings window, a show window gone for a
// moment, and two presentation programs running at once.
//
// These run on the two-monitor display scripts/test.sh makes (Xephyr with two
// Xinerama heads); on a display with one monitor they fail at once and say so.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "PageLabels.h"
#include "ToolHarness.h"
#include "common/ProgramNames.h"
#include "support/FakeShow.h"
#include "support/Screenshot.h"
#include "support/TestPaths.h"
#include "support/TestWindows.h"
#include "support/Wait.h"
#include "tool/overlay/PageBar.h"
#include "tool/overlay/Toolbar.h"

namespace tpt::test {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t kRed = 0xFFFF3B30;     // default pen colour
constexpr uint32_t kOrange = 0xFFFF8A1E;  // default theme: the lit tool button
constexpr int kLaptop = 0;
constexpr int kProjector = 1;
constexpr wchar_t kSettingsClass[] = L"TamberPptToolSettings";

BOOL CALLBACK CollectMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) noexcept {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (::GetMonitorInfoW(monitor, &info))
        reinterpret_cast<std::vector<RECT>*>(data)->push_back(info.rcMonitor);
    return TRUE;
}

std::vector<RECT> Monitors() {
    std::vector<RECT> monitors;
    ::EnumDisplayMonitors(nullptr, nullptr, CollectMonitor, reinterpret_cast<LPARAM>(&monitors));
    return monitors;
}

std::string Text(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " +
           std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top);
}

bool Contains(const RECT& outer, const RECT& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// A sloping straight line across the left half of a monitor, clear of the
// slide number in its middle.
std::vector<POINT> LineOn(const RECT& monitor) {
    std::vector<POINT> points;
    for (int i = 0; i <= 50; ++i) {
        const double t = i / 50.0;
        points.push_back(POINT{static_cast<LONG>(monitor.left + 150 + 350 * t),
                               static_cast<LONG>(monitor.top + 600 - 100 * t)});
    }
    return points;
}

class MonitorsE2E : public testing::Test {
  protected:
    void SetUp() override {
        monitors = Monitors();
        ASSERT_EQ(monitors.size(), 2u)
            << "these scenarios need the two-monitor display of scripts/test.sh";
        ASSERT_EQ(Text(monitors[kLaptop]), "0,0 1920x1080");
        ASSERT_EQ(Text(monitors[kProjector]), "1920,0 1280x1024");
    }
    void TearDown() override {
        if (tool) {
            EXPECT_TRUE(tool->CloseByControlWindow());
        }
        for (auto* show : {&other, &show}) {
            if (*show)
                (*show)->End();
        }
    }

    void Start(const FakeShowOptions& options) {
        OverlayBars shown;
        const std::wstring error = StartShowAndTool(options, &show, &tool, &shown);
        ASSERT_TRUE(error.empty()) << Narrow(error);
    }
    // The canvas covers the monitor, and the three bars stand along its
    // bottom edge.
    bool OverlaysOn(int monitor) const {
        const RECT m = monitors[static_cast<size_t>(monitor)];
        if (!tool->CanvasVisible() || Text(WindowRectOf(tool->Canvas())) != Text(m))
            return false;
        // The page bars and the tool bar, and while the pen is chosen the ink-actions bar.
        const std::vector<HWND> bars = tool->VisibleBars();
        if (bars.size() < 3)
            return false;
        for (HWND bar : bars) {
            const RECT r = WindowRectOf(bar);
            if (!Contains(m, r) || r.bottom < m.bottom - (m.bottom - m.top) / 5)
                return false;
        }
        return true;
    }
    ::testing::AssertionResult WaitForOverlaysOn(int monitor, std::chrono::milliseconds timeout) {
        if (WaitUntil([&] { return OverlaysOn(monitor); }, timeout))
            return ::testing::AssertionSuccess();
        SavePng(CaptureScreen(), ScreenshotPath(L"monitors-misplaced"));
        return ::testing::AssertionFailure()
               << "canvas at " << Text(WindowRectOf(tool->Canvas())) << ", expected on monitor "
               << monitor << " " << Text(monitors[static_cast<size_t>(monitor)]);
    }
    // The page bars at both ends and the tool bar after the left one (the
    // ink-actions bar, when shown, stands to the right of the tool bar), and their unit.
    OverlayBars Bars() const {
        const std::vector<HWND> shown = tool->VisibleBars();
        if (shown.size() < 3)
            return {};
        const RECT r = WindowRectOf(shown[1]);
        return OverlayBars{shown.front(), shown[1], shown.back(), r.bottom - r.top};
    }
    void ChoosePen() {
        const OverlayBars bars = Bars();
        ASSERT_TRUE(bars.toolbar);
        const Button* pen = FindToolbarButton(ComputeToolbarLayout(bars.unit), ToolbarCommand::Pen);
        ASSERT_TRUE(pen);
        tool->Click(CentreOf(bars.toolbar, &pen->rect));
        ASSERT_TRUE(WaitUntil([&] { return !tool->CanvasClickThrough(); }, 15s))
            << "the pen was not taken";
    }
    void DrawOn(int monitor) {
        const auto path = LineOn(monitors[static_cast<size_t>(monitor)]);
        ASSERT_TRUE(tool->Drag(path)) << "the tool did not take the end of the stroke";
        if (!WaitUntil([&] { return CoveredFraction(path, kRed) > 0.8; }, 15s)) {
            SavePng(CaptureScreen(), ScreenshotPath(L"monitors-no-ink"));
            FAIL() << "no ink along the stroke on monitor " << monitor;
        }
    }
    void ClickNext() {
        const int before = show->Slide();
        const OverlayBars bars = Bars();
        ASSERT_TRUE(bars.right);
        const Button* next =
            FindPageBarButton(ComputePageBarLayout(bars.unit), PageBarCommand::Next);
        ASSERT_TRUE(next);
        tool->Click(CentreOf(bars.right, &next->rect));
        ASSERT_TRUE(WaitUntil([&] { return show->Slide() == before + 1; }, 15s))
            << "slide " << show->Slide() << " after a click on next from " << before;
    }

    std::vector<RECT> monitors;
    std::unique_ptr<FakeShow> other;
    std::unique_ptr<FakeShow> show;
    std::unique_ptr<ToolRun> tool;
};

TEST_F(MonitorsE2E, AShowOnTheProjectorGetsTheOverlaysInkAndPageTurnsThere) {
    FakeShowOptions o;
    o.monitor = kProjector;
    o.progId = L"PowerPoint.Application";
    ASSERT_NO_FATAL_FAILURE(Start(o));
    ASSERT_TRUE(WaitForOverlaysOn(kProjector, 10s));
    ASSERT_NO_FATAL_FAILURE(ChoosePen());
    ASSERT_NO_FATAL_FAILURE(DrawOn(kProjector));
    ASSERT_NO_FATAL_FAILURE(ClickNext());
    SavePng(CaptureScreen(), ScreenshotPath(L"monitors-show-on-projector"));
}

// PowerPoint opens its presenter view on the laptop whenever a second monitor
// is attached; which of the two windows is higher must not matter.
TEST_F(MonitorsE2E, APresenterViewAboveOrBelowTheShowLeavesTheOverlaysWithTheAudience) {
    for (const bool presenterViewAbove : {true, false}) {
        SCOPED_TRACE(presenterViewAbove ? "presenter view above" : "presenter view below");
        FakeShowOptions o;
        o.monitor = kProjector;
        o.progId = L"PowerPoint.Application";
        o.secondWindowAfterMs = 0;
        o.secondMonitor = kLaptop;
        o.secondBelow = !presenterViewAbove;
        ASSERT_NO_FATAL_FAILURE(Start(o));
        ASSERT_TRUE(show->WaitForSecondWindow(15s)) << "the fake opened no presenter view";
        ASSERT_TRUE(WaitForOverlaysOn(kProjector, 10s));
        // Several ticks later they are still there.
        ASSERT_TRUE(tool->WaitForIdle());
        EXPECT_FALSE(WaitUntil([&] { return !OverlaysOn(kProjector); }, 1500ms))
            << "the overlays left the projector";
        ASSERT_NO_FATAL_FAILURE(ChoosePen());
        ASSERT_NO_FATAL_FAILURE(DrawOn(kProjector));
        ASSERT_NO_FATAL_FAILURE(ClickNext());
        SavePng(CaptureScreen(),
                ScreenshotPath(presenterViewAbove ? L"monitors-presenter-view-above"
                                                  : L"monitors-presenter-view-below"));
        EXPECT_TRUE(tool->CloseByControlWindow());
        tool.reset();
        show->End();
        show.reset();
    }
}

TEST_F(MonitorsE2E, OverlaysShownAgainAfterTheSettingsWindowStayWithTheAudience) {
    FakeShowOptions o;
    o.monitor = kProjector;
    o.progId = L"PowerPoint.Application";
    o.secondWindowAfterMs = 0;
    o.secondMonitor = kLaptop;
    ASSERT_NO_FATAL_FAILURE(Start(o));
    ASSERT_TRUE(show->WaitForSecondWindow(15s));
    ASSERT_TRUE(WaitForOverlaysOn(kProjector, 10s));
    ASSERT_TRUE(tool->WaitForIdle());

    ::PostMessageW(tool->ControlWindow(), WM_OPEN_SETTINGS, 0, 0);
    HWND settings = WaitForTopLevelWindow(kSettingsClass, tool->Id(), 15s);
    ASSERT_TRUE(settings) << "no settings window";
    ::PostMessageW(settings, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return !::IsWindow(settings); }, 15s));
    ASSERT_TRUE(tool->WaitForIdle());
    EXPECT_TRUE(WaitForOverlaysOn(kProjector, 5s));
}

// Win+P, a projector plugged in or out or a resolution change take the show
// window away for a moment: the show goes on as it was.
TEST_F(MonitorsE2E, AShowWindowGoneForAMomentKeepsItsInkPageAndTool) {
    FakeShowOptions o;
    o.monitor = kProjector;
    o.progId = L"PowerPoint.Application";
    o.slides = 12;
    ASSERT_NO_FATAL_FAILURE(Start(o));
    ASSERT_TRUE(WaitForOverlaysOn(kProjector, 10s));
    ASSERT_NO_FATAL_FAILURE(ClickNext());
    ASSERT_NO_FATAL_FAILURE(ChoosePen());
    ASSERT_NO_FATAL_FAILURE(DrawOn(kProjector));
    ASSERT_TRUE(tool->WaitForIdle());

    show->HideWindowFor(700ms);
    ASSERT_TRUE(WaitUntil([&] { return !::IsWindowVisible(show->Window()); }, 5s))
        << "the show window was not hidden";
    ASSERT_TRUE(WaitUntil([&] { return ::IsWindowVisible(show->Window()); }, 10s))
        << "the show window did not come back";
    ASSERT_TRUE(WaitForOverlaysOn(kProjector, 10s));
    ASSERT_TRUE(tool->WaitForIdle());

    const auto path = LineOn(monitors[kProjector]);
    EXPECT_TRUE(WaitUntil([&] { return CoveredFraction(path, kRed) > 0.8; }, 5s))
        << "the slide's ink is gone";
    EXPECT_FALSE(tool->CanvasClickThrough()) << "the tool went back to the pointer";
    const OverlayBars bars = Bars();
    EXPECT_LE(ColorDistance(ToolbarButtonFill(bars.toolbar, ToolbarCommand::Pen), kOrange), 30)
        << "the pen button is no longer lit";
    ReferencePageBar reference(1024, 96);
    ASSERT_TRUE(reference.ok());
    EXPECT_TRUE(WaitUntil(
        [&] {
            return LabelsRead({bars.left, bars.right}, reference, 2, 12);
        },
        5s))
        << "the page bars no longer read 2 of 12";
    SavePng(CaptureScreen(), ScreenshotPath(L"monitors-show-back"));
}

// PowerPoint open with no show and WPS Presentation showing: the page comes
// from the program that shows, however it is found.
TEST_F(MonitorsE2E, WithTwoProgramsRunningTheShowingOneGivesThePage) {
    struct Case {
        const char* name;
        const wchar_t* image;
        const wchar_t* progId;
        bool inRunningObjectTable;
        bool classObject;
    };
    const Case cases[] = {
        {"WPS found by its ProgID", L"wps.exe", L"KWPP.Application", true, false},
        {"a program found only in the running-object table", L"wpp.exe",
         L"TptFakeOther.Application", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeShowOptions editing;
        editing.progId = L"PowerPoint.Application";
        editing.captioned = true;
        editing.noShow = true;
        editing.monitor = kLaptop;
        std::wstring error;
        other = FakeShow::Start(editing, &error);
        ASSERT_TRUE(other) << Narrow(error);

        FakeShowOptions o;
        o.image = c.image;
        o.progId = c.progId;
        o.noRunningObjectTable = !c.inRunningObjectTable;
        o.classObject = c.classObject;
        o.monitor = kProjector;
        o.start = 4;
        o.slides = 12;
        ASSERT_NO_FATAL_FAILURE(Start(o));
        ASSERT_TRUE(WaitForOverlaysOn(kProjector, 10s));
        const OverlayBars bars = Bars();
        ReferencePageBar reference(1024, 96);
        ASSERT_TRUE(reference.ok());
        EXPECT_TRUE(WaitUntil(
            [&] {
                return LabelsRead({bars.left, bars.right}, reference, 4, 12);
            },
            10s))
            << "the page bars do not read 4 of 12";
        EXPECT_TRUE(tool->CloseByControlWindow());
        tool.reset();
        show->End();
        show.reset();
        other->End();
        other.reset();
    }
}

}  // namespace
}  // namespace tpt::test

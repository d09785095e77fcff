// Ink over the fake show, seen from outside as a presenter would: drawing
// with the pen, ink kept per slide, the pen and eraser panels, a new show
// starting clean, and the tray icon with its menu.

#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>

#include "ToolHarness.h"
#include "support/FakeShow.h"
#include "support/Screenshot.h"
#include "support/TestPaths.h"
#include "support/TestWindows.h"
#include "support/Wait.h"
#include "tool/overlay/EraserPanel.h"
#include "tool/overlay/PageBar.h"
#include "tool/overlay/PenPanel.h"
#include "tool/overlay/Toolbar.h"

namespace tpt::test {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t kRed = 0xFFFF3B30;     // default pen colour
constexpr uint32_t kOrange = 0xFFFF8A1E;  // default theme: the lit tool button
constexpr uint32_t kYellow = 0xFFFFCC00;  // 黄色 of the pen panel
constexpr uint32_t kSlideBackground = 0xFF14285A;

// A sloping straight line across the left half of the slide, clear of the
// slide number. Straight, so that the ink lies on it however many of the
// mouse moves a busy program merges into one.
std::vector<POINT> LinePath(int y0) {
    std::vector<POINT> points;
    for (int i = 0; i <= 50; ++i) {
        double t = i / 50.0;
        points.push_back(POINT{static_cast<LONG>(200 + 500 * t), static_cast<LONG>(y0 - 100 * t)});
    }
    return points;
}

bool InkShows(const std::vector<POINT>& path, uint32_t color) {
    return WaitUntil([&] { return CoveredFraction(path, color) > 0.8; }, 15s);
}
bool InkGone(const std::vector<POINT>& path, uint32_t color) {
    return WaitUntil([&] { return CoveredFraction(path, color) < 0.05; }, 15s);
}

// Screen centre of a button of a layout computed for the bar's unit.
POINT ButtonCentre(HWND bar, const Button* b) {
    if (!b) {
        ADD_FAILURE() << "no such button";
        return CentreOf(bar);
    }
    return CentreOf(bar, &b->rect);
}

// The panel that opened above the tool bar, if any.
HWND OpenPanel(ToolRun& tool, HWND toolbar) {
    const RECT t = WindowRectOf(toolbar);
    for (HWND w : WindowsOf(tool.Id(), kBarClass, true)) {
        if (WindowRectOf(w).bottom <= t.top)
            return w;
    }
    return nullptr;
}

class InkE2E : public testing::Test {
  protected:
    void SetUp() override {
        FakeShowOptions o;
        o.slides = 12;
        o.start = 1;
        o.extraArguments = {L"--log-clicks"};  // mouse buttons that reach the show
        OverlayBars bars;
        const std::wstring error = StartShowAndTool(o, &show, &tool, &bars);
        ASSERT_TRUE(error.empty()) << Narrow(error);
        leftBar = bars.left;
        toolbar = bars.toolbar;
        unit = bars.unit;
    }
    void TearDown() override {
        if (tool) {
            EXPECT_TRUE(tool->CloseByControlWindow());
        }
        if (show)
            show->End();
    }
    void Press(ToolbarCommand command) {
        const ToolbarLayout layout = ComputeToolbarLayout(unit);
        tool->Click(ButtonCentre(toolbar, FindToolbarButton(layout, command)));
    }
    // The pen (or the eraser) taken: the canvas no longer lets clicks through
    // and the tool bar lights the button.
    void SelectTool(ToolbarCommand toolbarId) {
        Press(toolbarId);
        ASSERT_TRUE(WaitUntil([&] { return !tool->CanvasClickThrough(); }, 15s))
            << "the canvas still lets clicks through";
        uint32_t fill = 0;
        ASSERT_TRUE(WaitUntil(
            [&] {
                return ColorDistance(fill = ToolbarButtonFill(toolbar, toolbarId), kOrange) <= 30;
            },
            15s))
            << "button " << static_cast<int>(toolbarId) << " not lit: " << std::hex << fill;
    }
    // A second press on the selected tool opens its panel above the tool bar.
    HWND OpenToolPanel(ToolbarCommand toolbarId) {
        Press(toolbarId);
        HWND panel = nullptr;
        EXPECT_TRUE(WaitUntil([&] { return (panel = OpenPanel(*tool, toolbar)) != nullptr; }, 15s))
            << "no panel opened";
        return panel;
    }
    void TurnPage(bool next) {
        const int before = show->Slide();
        const BarLayout layout = ComputePageBarLayout(unit);
        tool->Click(ButtonCentre(
            leftBar,
            FindPageBarButton(layout, next ? PageBarCommand::Next : PageBarCommand::Previous)));
        ASSERT_TRUE(WaitUntil([&] { return show->Slide() == before + (next ? 1 : -1); }, 15s))
            << "slide " << show->Slide() << " after slide " << before;
    }
    // A stroke along the path; its ink on the screen in the colour.
    void Draw(const std::vector<POINT>& path, uint32_t color) {
        ASSERT_TRUE(tool->Drag(path)) << "the tool did not take the end of the stroke";
        if (!InkShows(path, color)) {
            SavePng(CaptureScreen(), ScreenshotPath(L"ink-no-stroke"));
            FAIL() << "no ink along the path";
        }
    }

    std::unique_ptr<FakeShow> show;
    std::unique_ptr<ToolRun> tool;
    HWND leftBar = nullptr;
    HWND toolbar = nullptr;
    int unit = 0;
};

TEST_F(InkE2E, PenInkStaysWithItsSlide) {
    ASSERT_NO_FATAL_FAILURE(SelectTool(ToolbarCommand::Pen));
    const auto path = LinePath(600);
    EXPECT_TRUE(InkShows(path, kSlideBackground)) << "the slide is not visible under the canvas";
    ASSERT_NO_FATAL_FAILURE(Draw(path, kRed)) << "no pen-coloured ink along the path";
    SavePng(CaptureScreen(), ScreenshotPath(L"ink-drawn"));
    for (const auto& key : show->Keys()) {
        EXPECT_NE(key.message, "WM_LBUTTONDOWN") << "the pen drag reached the show";
    }

    ASSERT_NO_FATAL_FAILURE(TurnPage(true));
    EXPECT_TRUE(InkGone(path, kRed)) << "page 1 ink still shown on page 2";
    SavePng(CaptureScreen(), ScreenshotPath(L"ink-next-slide"));
    ASSERT_NO_FATAL_FAILURE(TurnPage(false));
    EXPECT_TRUE(InkShows(path, kRed)) << "page 1 ink did not come back";
}

TEST_F(InkE2E, PenPanelChoiceIsSavedAndUsedByTheNextStroke) {
    ASSERT_NO_FATAL_FAILURE(SelectTool(ToolbarCommand::Pen));
    HWND panel = OpenToolPanel(ToolbarCommand::Pen);
    ASSERT_TRUE(panel);
    SavePng(CaptureScreen(), ScreenshotPath(L"ink-pen-panel"));
    const BarLayout panelLayout = ComputePenPanelLayout(unit);
    tool->Click(ButtonCentre(panel, FindPenColorButton(panelLayout, 5)));  // 黄色
    EXPECT_TRUE(
        WaitUntil([&] { return tool->Ini(L"pen", L"color") == std::wstring(L"FFFFCC00"); }, 15s))
        << "config.ini color: " << Narrow(tool->Ini(L"pen", L"color").value_or(L"<absent>"));
    EXPECT_TRUE(::IsWindowVisible(panel)) << "the panel closed after a choice";

    // Starting to draw closes the panel. Without a window manager Wine takes
    // two seconds to hide a window, long enough to merge the mouse moves of
    // a whole drag into one: so a dot closes the panel first, and the stroke
    // follows once the tool is idle again.
    tool->Click(POINT{1500, 300});
    EXPECT_TRUE(WaitUntil([&] { return !::IsWindowVisible(panel); }, 15s));
    const auto path = LinePath(700);
    ASSERT_NO_FATAL_FAILURE(Draw(path, kYellow));
    SavePng(CaptureScreen(), ScreenshotPath(L"ink-yellow-stroke"));
}

TEST_F(InkE2E, EraserSwipeClearsTheSlideAndThePanelCloses) {
    ASSERT_NO_FATAL_FAILURE(SelectTool(ToolbarCommand::Pen));
    const auto path = LinePath(600);
    ASSERT_NO_FATAL_FAILURE(Draw(path, kRed));

    // The eraser selected, then its panel.
    ASSERT_NO_FATAL_FAILURE(SelectTool(ToolbarCommand::Eraser));
    HWND panel = OpenToolPanel(ToolbarCommand::Eraser);
    ASSERT_TRUE(panel);
    const RECT pr = WindowRectOf(panel);
    const EraserPanelLayout layout = ComputeEraserPanelLayout(unit);
    const int y = pr.top + (layout.track.top + layout.track.bottom) / 2;
    std::vector<POINT> swipe;
    // The swipe ends on the track: Wine does not keep the mouse captured for
    // a layered window, so a release beyond the panel would go to the canvas.
    for (int x = layout.track.left + 5; x <= layout.track.right - 2; x += 8) {
        swipe.push_back(POINT{pr.left + x, y});
    }
    // The time is taken when the release is sent: the panel's delay cannot
    // have started before. (The pointer waits at the start first, as in Drag.)
    ASSERT_TRUE(tool->WaitForIdle());
    MoveMouseTo(swipe.front());
    ASSERT_TRUE(tool->WaitForIdle());
    ASSERT_TRUE(tool->WaitForPointerEventsRead());
    DragThrough(swipe);
    const auto released = std::chrono::steady_clock::now();
    EXPECT_TRUE(InkGone(path, kRed)) << "the swipe left ink";
    SavePng(CaptureScreen(), ScreenshotPath(L"ink-erased"));
    ASSERT_TRUE(WaitUntil([&] { return !::IsWindowVisible(panel); }, 15s));
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - released);
    std::printf("  eraser panel closed %lld ms after the swipe\n",
                static_cast<long long>(ms.count()));
    EXPECT_GE(ms.count(), 300) << "the panel should stay a moment to show the cleared state";
}

TEST_F(InkE2E, ANewShowWindowStartsWithoutInk) {
    ASSERT_NO_FATAL_FAILURE(SelectTool(ToolbarCommand::Pen));
    const auto path = LinePath(600);
    ASSERT_NO_FATAL_FAILURE(Draw(path, kRed));
    ASSERT_TRUE(show->End());
    ASSERT_TRUE(tool->WaitForOverlays(false, 15s));

    FakeShowOptions o;
    std::wstring error;
    show = FakeShow::Start(o, &error);
    ASSERT_TRUE(show) << Narrow(error);
    ASSERT_TRUE(tool->WaitForOverlays(true, 15s));
    EXPECT_TRUE(InkShows(path, kSlideBackground)) << "old ink on the new show";
    // The tool is back to the pointer: the canvas lets clicks through.
    EXPECT_TRUE(tool->CanvasClickThrough());
}

TEST(TrayE2E, MenuExitEndsTheProgramAndRemovesTheIcon) {
    auto tool = ToolRun::Start({});
    ASSERT_TRUE(tool);
    HWND control = tool->ControlWindow();
    ASSERT_TRUE(control);
    ASSERT_TRUE(WaitUntil([&] { return TrayIconPresent(control); }, 10s)) << "no tray icon";

    HWND menu = tool->OpenTrayMenu();
    ASSERT_TRUE(menu) << "the tray menu did not open";
    SavePng(CaptureScreen(), ScreenshotPath(L"tray-menu"));
    // The last item is 退出: Up from no selection wraps to it.
    PressKeys({VK_UP, VK_RETURN});
    ASSERT_TRUE(tool->Process().WaitForExit(15s)) << "退出 did not end the program";
    EXPECT_EQ(tool->Process().ExitCode(), 0u);
    EXPECT_FALSE(TrayIconPresent(control)) << "the icon stayed behind";
}

}  // namespace
}  // namespace tpt::test

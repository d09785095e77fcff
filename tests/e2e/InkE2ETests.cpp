// Ink over the fake show, seen from outside as a presenter would: drawing
// with the pen, ink kept per slide, the pen and eraser panels, undo and redo,
// the pen kinds, a new show starting clean, and the tray icon with its menu.

#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <thread>

#include "ToolHarness.h"
#include "support/FakeShow.h"
#include "support/Input.h"
#include "support/Screenshot.h"
#include "support/TestPaths.h"
#include "support/TestWindows.h"
#include "support/Wait.h"
#include "tool/overlay/EraserPanel.h"
#include "tool/overlay/InkActionsBar.h"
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

// The slide area the test strokes lie in, clear of the bars and the slide number.
constexpr RECT kInkArea{150, 380, 760, 760};

bool SameImage(const ScreenImage& a, const ScreenImage& b) {
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

// Pixels that differ between two captures of the same rectangle.
size_t DifferingPixels(const ScreenImage& a, const ScreenImage& b) {
    if (a.pixels.size() != b.pixels.size())
        return a.pixels.size() + b.pixels.size();
    size_t n = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        n += a.pixels[i] != b.pixels[i] ? 1 : 0;
    return n;
}

// Channels of a over b at opacity alpha.
uint32_t Blend(uint32_t a, uint32_t b, double alpha) {
    uint32_t out = 0xFF000000u;
    for (int shift : {16, 8, 0}) {
        const double ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        out |= static_cast<uint32_t>(std::lround(ca * alpha + cb * (1 - alpha))) << shift;
    }
    return out;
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

    // The ink-actions bar: shown just right of the tool bar, on its baseline (the
    // right page bar stands far beyond).
    HWND InkActions() const {
        const RECT t = WindowRectOf(toolbar);
        for (HWND w : WindowsOf(tool->Id(), kBarClass, true)) {
            const RECT r = WindowRectOf(w);
            if (r.left >= t.right && r.left <= t.right + unit / 2 && r.bottom == t.bottom)
                return w;
        }
        return nullptr;
    }
    void PressInkAction(InkAction action) {
        HWND bar = nullptr;
        ASSERT_TRUE(WaitUntil([&] { return (bar = InkActions()) != nullptr; }, 15s))
            << "no ink-actions bar beside the tool bar";
        tool->Click(ButtonCentre(bar, FindInkActionButton(ComputeInkActionsLayout(unit), action)));
    }
    ScreenImage InkArea() const { return CaptureScreen(&kInkArea); }
    bool WaitForImage(const ScreenImage& expected) {
        return WaitUntil([&] { return SameImage(InkArea(), expected); }, 15s);
    }
    // A drag along the eraser panel's track, start to end. It ends on the track:
    // Wine does not keep the mouse captured for a layered window, so a release
    // beyond the panel would go to the canvas.
    std::vector<POINT> SwipeAlong(HWND panel) const {
        const RECT pr = WindowRectOf(panel);
        const EraserPanelLayout layout = ComputeEraserPanelLayout(unit);
        const int y = pr.top + (layout.track.top + layout.track.bottom) / 2;
        std::vector<POINT> swipe;
        for (int x = layout.track.left + 5; x <= layout.track.right - 2; x += 8)
            swipe.push_back(POINT{pr.left + x, y});
        return swipe;
    }
    // The pen selected with a kind from its panel, the panel closed again.
    // With a snapshot name, the panel and the bars are saved as a screenshot.
    void ChoosePenKind(size_t kind, const wchar_t* snapshot = nullptr, bool penInUse = false) {
        if (!penInUse) {
            ASSERT_NO_FATAL_FAILURE(SelectTool(ToolbarCommand::Pen));
        }
        HWND panel = OpenToolPanel(ToolbarCommand::Pen);
        ASSERT_TRUE(panel);
        tool->Click(ButtonCentre(panel, FindPenKindButton(ComputePenPanelLayout(unit), kind)));
        const std::wstring value = std::to_wstring(kind);
        ASSERT_TRUE(WaitUntil([&] { return tool->Ini(L"pen", L"penKind") == value; }, 15s))
            << "config.ini penKind: "
            << Narrow(tool->Ini(L"pen", L"penKind").value_or(L"<absent>"));
        if (snapshot) {
            ASSERT_TRUE(tool->WaitForIdle());
            const RECT p = WindowRectOf(panel);
            const RECT a = WindowRectOf(InkActions());
            const RECT around{p.left - 60, p.top - 24, a.right + 60, a.bottom + 24};
            SavePng(CaptureScreen(&around), ScreenshotPath(snapshot));
        }
        Press(ToolbarCommand::Pen);  // a second press closes the panel
        ASSERT_TRUE(WaitUntil([&] { return !::IsWindowVisible(panel); }, 15s));
    }

    std::unique_ptr<FakeShow> show;
    std::unique_ptr<ToolRun> tool;
    HWND leftBar = nullptr;
    HWND toolbar = nullptr;
    int unit = 0;
};

// The show's window closes while the pen is the tool and its panel is in use
// (kinds chosen, the panel closed and opened again): every overlay goes with
// it, the ink-actions bar too, and none comes back.
TEST_F(InkE2E, NoOverlayOutlivesAShowClosedWhileThePenPanelIsInUse) {
    ASSERT_NO_FATAL_FAILURE(SelectTool(ToolbarCommand::Pen));
    ASSERT_NO_FATAL_FAILURE(Draw(LinePath(600), kRed));
    ASSERT_NO_FATAL_FAILURE(ChoosePenKind(1, nullptr, true));
    ASSERT_NO_FATAL_FAILURE(ChoosePenKind(0, nullptr, true));
    HWND panel = OpenToolPanel(ToolbarCommand::Pen);
    ASSERT_TRUE(panel);
    tool->Click(ButtonCentre(panel, FindPenKindButton(ComputePenPanelLayout(unit), 3)));
    ASSERT_TRUE(WaitUntil([&] { return tool->Ini(L"pen", L"penKind") == L"3"; }, 15s));
    ASSERT_TRUE(InkActions()) << "no ink-actions bar while the pen is the tool";

    EXPECT_TRUE(show->End());
    ASSERT_TRUE(tool->WaitForOverlays(false, 20s));
    ASSERT_TRUE(tool->WaitForIdle());
    auto anyShown = [&] {
        return !WindowsOf(tool->Id(), kBarClass, true).empty() || tool->CanvasVisible();
    };
    EXPECT_FALSE(anyShown()) << WindowsOf(tool->Id(), kBarClass, true).size() << " bars shown";
    // The next ticks bring nothing back.
    EXPECT_FALSE(WaitUntil(anyShown, 1500ms));
    SavePng(CaptureScreen(), ScreenshotPath(L"ink-show-closed-with-panel"));
}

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
    const std::vector<POINT> swipe = SwipeAlong(panel);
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

TEST_F(InkE2E, UndoTakesTheStrokeBackPixelForPixelAndRedoBringsItAgain) {
    EXPECT_FALSE(InkActions()) << "the pointer tool shows no ink actions";
    ASSERT_NO_FATAL_FAILURE(SelectTool(ToolbarCommand::Pen));
    ASSERT_TRUE(WaitUntil([&] { return InkActions() != nullptr; }, 15s));
    ASSERT_TRUE(tool->WaitForIdle());
    const ScreenImage before = InkArea();
    const auto path = LinePath(600);
    ASSERT_NO_FATAL_FAILURE(Draw(path, kRed));
    const ScreenImage drawn = InkArea();

    ASSERT_NO_FATAL_FAILURE(PressInkAction(InkAction::Undo));
    EXPECT_TRUE(WaitForImage(before))
        << DifferingPixels(InkArea(), before) << " pixels differ from before the stroke";
    SavePng(CaptureScreen(), ScreenshotPath(L"ink-undone"));
    ASSERT_NO_FATAL_FAILURE(PressInkAction(InkAction::Redo));
    EXPECT_TRUE(WaitForImage(drawn))
        << DifferingPixels(InkArea(), drawn) << " pixels differ from the stroke drawn";
    EXPECT_TRUE(InkShows(path, kRed));
}

TEST_F(InkE2E, ASwipeToClearUndoneBringsThePagesInkBack) {
    ASSERT_NO_FATAL_FAILURE(SelectTool(ToolbarCommand::Pen));
    const auto path = LinePath(600);
    ASSERT_NO_FATAL_FAILURE(Draw(path, kRed));
    ASSERT_NO_FATAL_FAILURE(Draw(LinePath(720), kRed));
    ASSERT_TRUE(tool->WaitForIdle());
    const ScreenImage inked = InkArea();

    ASSERT_NO_FATAL_FAILURE(SelectTool(ToolbarCommand::Eraser));
    HWND panel = OpenToolPanel(ToolbarCommand::Eraser);
    ASSERT_TRUE(panel);
    const std::vector<POINT> swipe = SwipeAlong(panel);
    ASSERT_TRUE(tool->Drag(swipe));
    ASSERT_TRUE(InkGone(path, kRed)) << "the swipe left ink";
    ASSERT_TRUE(WaitUntil([&] { return !::IsWindowVisible(panel); }, 15s));

    ASSERT_NO_FATAL_FAILURE(PressInkAction(InkAction::Undo));
    EXPECT_TRUE(WaitForImage(inked))
        << DifferingPixels(InkArea(), inked) << " pixels differ from the ink before the swipe";
}

TEST_F(InkE2E, HighlighterInkIsTranslucentOverTheSlide) {
    // A pen stroke first, so that the screenshot shows undo lit.
    ASSERT_NO_FATAL_FAILURE(SelectTool(ToolbarCommand::Pen));
    ASSERT_NO_FATAL_FAILURE(Draw(LinePath(450), kRed));
    ASSERT_NO_FATAL_FAILURE(ChoosePenKind(PenKindHighlighter, L"pen-panel", true));
    const auto path = LinePath(700);
    ASSERT_TRUE(tool->Drag(path));
    const uint32_t tint = Blend(kRed, kSlideBackground, 0.4);
    if (!InkShows(path, tint)) {
        SavePng(CaptureScreen(), ScreenshotPath(L"ink-highlighter-missing"));
        FAIL() << "no translucent tint along the path: " << std::hex
               << CaptureScreen().At(path[25].x, path[25].y);
    }
    EXPECT_LT(CoveredFraction(path, kRed), 0.05) << "the highlighter is opaque";
    SavePng(CaptureScreen(), ScreenshotPath(L"ink-highlighter"));
}

TEST_F(InkE2E, ALaserTrailIsGoneTwoSecondsAfterRelease) {
    ASSERT_NO_FATAL_FAILURE(ChoosePenKind(PenKindLaser));
    const auto path = LinePath(600);
    auto shown = [&] {
        const ScreenImage screen = CaptureScreen();
        int lit = 0, total = 0;
        for (size_t i = 5; i + 5 < path.size(); i += 3, ++total)
            lit += ColorDistance(screen.At(path[i].x, path[i].y), kSlideBackground) > 120 ? 1 : 0;
        return total ? static_cast<double>(lit) / total : 0.0;
    };
    ASSERT_TRUE(tool->Drag(path));
    const auto released = std::chrono::steady_clock::now();
    EXPECT_GT(shown(), 0.8) << "no laser trail along the path just after the release";
    SavePng(CaptureScreen(), ScreenshotPath(L"ink-laser"));
    const bool gone = WaitUntil([&] { return shown() < 0.05; }, 2s + 3s);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - released);
    std::printf("  laser trail gone %lld ms after the release\n",
                static_cast<long long>(ms.count()));
    EXPECT_TRUE(gone) << "the laser trail stayed";
    EXPECT_GE(ms.count(), 900) << "the trail should stay a second before fading";
    EXPECT_TRUE(InkShows(path, kSlideBackground)) << "the slide is not back under the trail";
}

TEST_F(InkE2E, AStraightLineLiesOnTheSegment) {
    ASSERT_NO_FATAL_FAILURE(ChoosePenKind(PenKindLine));
    // From (200, 650) out to a detour and back down to (700, 650): the line is
    // the segment between press and release, whatever the pointer did between.
    std::vector<POINT> drag;
    for (int i = 0; i <= 20; ++i)
        drag.push_back(POINT{200 + 10 * i, 650 - 10 * i});
    for (int i = 1; i <= 30; ++i)
        drag.push_back(POINT{400 + 10 * i, 450 + 200 * i / 30});
    ASSERT_TRUE(tool->Drag(drag));
    std::vector<POINT> segment;
    for (int x = 200; x <= 700; x += 10)
        segment.push_back(POINT{x, 650});
    EXPECT_TRUE(InkShows(segment, kRed)) << "no ink along the segment";
    std::vector<POINT> detour(drag.begin() + 8, drag.begin() + 40);
    EXPECT_LT(CoveredFraction(detour, kRed), 0.05) << "ink off the segment";
    SavePng(CaptureScreen(), ScreenshotPath(L"ink-straight-line"));
}

// Share of the points whose screen pixel is close to the colour.
double ShareInked(const std::vector<POINT>& points, uint32_t color) {
    const ScreenImage screen = CaptureScreen();
    int hits = 0;
    for (POINT p : points)
        hits += ColorDistance(screen.At(p.x, p.y), color) <= 24 ? 1 : 0;
    return points.empty() ? 0.0 : static_cast<double>(hits) / static_cast<double>(points.size());
}

// Points around an ellipse (centre, radii), every step degrees, from first.
std::vector<POINT> AroundEllipse(POINT centre, double rx, double ry, double step = 10,
                                 double first = 5) {
    std::vector<POINT> points;
    for (double a = first; a < 360 + first; a += step) {
        const double t = a * 3.14159265358979 / 180;
        points.push_back(POINT{static_cast<LONG>(std::lround(centre.x + rx * std::cos(t))),
                               static_cast<LONG>(std::lround(centre.y + ry * std::sin(t)))});
    }
    return points;
}

std::vector<POINT> Segment(POINT a, POINT b, double from = 0.06, double to = 0.94) {
    std::vector<POINT> points;
    for (double t = from; t <= to + 1e-9; t += 0.04) {
        points.push_back(POINT{static_cast<LONG>(std::lround(a.x + (b.x - a.x) * t)),
                               static_cast<LONG>(std::lround(a.y + (b.y - a.y) * t))});
    }
    return points;
}

void Append(std::vector<POINT>& to, const std::vector<POINT>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// A point along from a by distance d in the direction turned angle radians from
// the direction a to b.
POINT Along(POINT a, POINT b, double d, double angle) {
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    const double ux = (b.x - a.x) / length, uy = (b.y - a.y) / length;
    const double c = std::cos(angle), s = std::sin(angle);
    return POINT{static_cast<LONG>(std::lround(a.x + d * (ux * c - uy * s))),
                 static_cast<LONG>(std::lround(a.y + d * (ux * s + uy * c)))};
}

// A rectangle, an ellipse and an arrow dragged from (250, 450) to (650, 700) by a
// detour: each lies on its outline (the arrow's head at the release) and nothing
// of it inside; 撤销 takes each back whole.
TEST_F(InkE2E, FiguresLieOnTheirOutlinesAndNotInside) {
    const POINT press{250, 450}, release{650, 700};
    std::vector<POINT> drag;
    for (int i = 0; i <= 15; ++i)
        drag.push_back(POINT{250 + 30 * i, 450 + 4 * i});  // out beyond the release
    for (int i = 1; i <= 15; ++i)
        drag.push_back(POINT{700 - 3 * i, 510 + 12 * i});
    drag.push_back(release);
    const POINT centre{450, 575};

    struct Case {
        PenKind kind;
        const wchar_t* screenshot;
        std::vector<POINT> outline;
        std::vector<POINT> inside;
    };
    std::vector<Case> cases;
    {
        Case rectangle{PenKindRectangle, L"ink-rectangle", {}, {}};
        const POINT corners[4] = {press, {release.x, press.y}, release, {press.x, release.y}};
        for (int k = 0; k < 4; ++k)
            Append(rectangle.outline, Segment(corners[k], corners[(k + 1) % 4]));
        for (int x = 300; x <= 600; x += 50) {
            for (int y = 500; y <= 650; y += 50)
                rectangle.inside.push_back(POINT{x, y});
        }
        cases.push_back(rectangle);
    }
    {
        Case ellipse{PenKindEllipse, L"ink-ellipse", AroundEllipse(centre, 200, 125), {}};
        Append(ellipse.inside, AroundEllipse(centre, 150, 85, 30));
        Append(ellipse.inside, AroundEllipse(centre, 60, 40, 45));
        // The box's corners lie outside the ellipse.
        Append(ellipse.inside, {{262, 462}, {638, 462}, {638, 688}, {262, 688}});
        cases.push_back(ellipse);
    }
    {
        // The head: barbs 4 pen widths long (8.64 px at 1080 px) at the release.
        const double head = 4 * 0.008 * 1080;
        Case arrow{PenKindArrow, L"ink-arrow", Segment(press, release, 0.04, 0.9), {}};
        for (double d = 0.35 * head; d <= 0.8 * head; d += 0.15 * head) {
            arrow.outline.push_back(Along(release, press, d, 0.5));
            arrow.outline.push_back(Along(release, press, d, -0.5));
            // No head at the tail, and nothing across the box.
            arrow.inside.push_back(Along(press, release, d, 0.5));
            arrow.inside.push_back(Along(press, release, d, -0.5));
        }
        arrow.inside.push_back(POINT{release.x, press.y});
        arrow.inside.push_back(POINT{press.x, release.y});
        cases.push_back(arrow);
    }

    bool penInUse = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        ASSERT_NO_FATAL_FAILURE(ChoosePenKind(c.kind, nullptr, penInUse));
        penInUse = true;
        ASSERT_TRUE(tool->Drag(drag));
        const bool shown = WaitUntil([&] { return ShareInked(c.outline, kRed) > 0.9; }, 15s);
        SavePng(CaptureScreen(), ScreenshotPath(c.screenshot));
        EXPECT_TRUE(shown) << "outline inked: " << ShareInked(c.outline, kRed);
        EXPECT_EQ(ShareInked(c.inside, kRed), 0.0) << "ink inside the figure";
        EXPECT_LT(CoveredFraction(drag, kRed), 0.3) << "ink along the way the pointer went";
        ASSERT_NO_FATAL_FAILURE(PressInkAction(InkAction::Undo));
        EXPECT_TRUE(WaitUntil([&] { return ShareInked(c.outline, kRed) == 0.0; }, 15s))
            << "undo left some of the figure";
    }
}

// The smart pen: a wobbly circle held still at its end becomes an ellipse while
// the button is still down (its bulges gone, its ink on a ring), 撤销 gives the
// circle as drawn back; a scribble held as long stays as it was drawn.
TEST_F(InkE2E, TheSmartPenTurnsAHeldCircleIntoAnEllipseAndAScribbleStays) {
    ASSERT_NO_FATAL_FAILURE(ChoosePenKind(PenKindSmart));
    const POINT centre{450, 570};
    // r = 130 + 10 sin 5a: out to 140 at 18 + 72k degrees, in to 120 at 54 + 72k.
    std::vector<POINT> circle;
    for (int i = 0; i <= 150; ++i) {
        const double a = i * 2 * 3.14159265358979 / 144;
        const double r = 130 + 10 * std::sin(5 * a);
        circle.push_back(POINT{static_cast<LONG>(std::lround(centre.x + r * std::cos(a))),
                               static_cast<LONG>(std::lround(centre.y + r * std::sin(a)))});
    }
    const std::vector<POINT> bulges = AroundEllipse(centre, 140, 140, 72, 18);
    const std::vector<POINT> dents = AroundEllipse(centre, 120, 120, 72, 54);
    const std::vector<POINT> ring = AroundEllipse(centre, 131, 131, 10, 5);

    ASSERT_TRUE(tool->WaitForIdle());
    MoveMouseTo(circle.front());
    ASSERT_TRUE(tool->WaitForIdle());
    ASSERT_TRUE(tool->WaitForPointerEventsRead());
    PressAndMoveThrough(circle);
    const bool straightened = WaitUntil(
        [&] {
            return ShareInked(bulges, kRed) == 0 && ShareInked(dents, kRed) == 0 &&
                   ShareInked(ring, kRed) > 0.9;
        },
        15s);
    SavePng(CaptureScreen(), ScreenshotPath(L"ink-smart-pen-ellipse"));
    ReleaseAt(circle.back());
    ASSERT_TRUE(tool->WaitForIdle());
    EXPECT_TRUE(straightened) << "bulges " << ShareInked(bulges, kRed) << ", dents "
                              << ShareInked(dents, kRed) << ", ring " << ShareInked(ring, kRed);
    EXPECT_GT(ShareInked(ring, kRed), 0.9) << "the ellipse went with the release";

    ASSERT_NO_FATAL_FAILURE(PressInkAction(InkAction::Undo));
    EXPECT_TRUE(WaitUntil(
        [&] { return ShareInked(bulges, kRed) == 1.0 && ShareInked(dents, kRed) == 1.0; }, 15s))
        << "the circle as drawn did not come back: bulges " << ShareInked(bulges, kRed);
    ASSERT_NO_FATAL_FAILURE(PressInkAction(InkAction::Undo));
    ASSERT_TRUE(WaitUntil([&] { return ShareInked(bulges, kRed) == 0.0; }, 15s));

    // A scribble, held still at its end well beyond the half second.
    const POINT turns[] = {{200, 450}, {380, 700}, {300, 420}, {560, 720},
                           {470, 430}, {700, 690}, {260, 600}, {650, 480}};
    std::vector<POINT> scribble;
    for (size_t k = 0; k + 1 < std::size(turns); ++k)
        Append(scribble, Segment(turns[k], turns[k + 1], 0, 0.96));
    scribble.push_back(turns[std::size(turns) - 1]);
    ASSERT_TRUE(tool->WaitForIdle());
    MoveMouseTo(scribble.front());
    ASSERT_TRUE(tool->WaitForIdle());
    ASSERT_TRUE(tool->WaitForPointerEventsRead());
    PressAndMoveThrough(scribble);
    std::this_thread::sleep_for(1500ms);  // a hand holding still, not a wait for state
    ReleaseAt(scribble.back());
    ASSERT_TRUE(tool->WaitForIdle());
    std::vector<POINT> drawn;
    for (size_t k = 0; k + 1 < std::size(turns); ++k)
        Append(drawn, Segment(turns[k], turns[k + 1], 0.1, 0.9));
    EXPECT_TRUE(WaitUntil([&] { return ShareInked(drawn, kRed) > 0.9; }, 15s))
        << "the scribble did not stay as drawn: " << ShareInked(drawn, kRed);
    SavePng(CaptureScreen(), ScreenshotPath(L"ink-smart-pen-scribble"));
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

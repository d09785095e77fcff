// The overlays laid out and laid out again with real windows: a bar is only
// ever shown where it belongs, never first at the screen's corner.

#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <utility>
#include <vector>

#include "common/Paint.h"
#include "common/WinHandles.h"
#include "support/TestPaths.h"
#include "tool/core/OverlayPlacement.h"
#include "tool/core/OverlaySet.h"

namespace tpt {
namespace {

struct Placement {
    HWND window;
    POINT at;
    bool visible;
};

// Every position a window of this thread takes, as the window itself learns it.
std::vector<Placement>* g_placements = nullptr;

LRESULT CALLBACK RecordPlacement(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && g_placements) {
        const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
        if (call->message == WM_WINDOWPOSCHANGED) {
            const auto* pos = reinterpret_cast<const WINDOWPOS*>(call->lParam);
            if (!(pos->flags & SWP_NOMOVE)) {
                g_placements->push_back(Placement{call->hwnd, POINT{pos->x, pos->y},
                                                  ::IsWindowVisible(call->hwnd) != FALSE});
            }
        }
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

// The overlay windows of one set, made for each test.
class OverlayWindows : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(overlays.Create(::GetModuleHandleW(nullptr), failed, error))
            << "could not make " << test::Narrow(failed) << " error " << error;
    }

    GdiplusSession gdiplus;
    Settings settings;
    InkDocument ink;
    OverlaySet overlays{settings, ink};
    std::wstring failed;
    DWORD error = 0;
};
class OverlaySetPlacement : public OverlayWindows {};
class OverlaySetInkActions : public OverlayWindows {};

class OverlaySetSlideAspect : public OverlayWindows {
  protected:
    // Where the canvas draws a page's first stroke now: its first point and its width, pixels.
    std::pair<InkPoint, float> Drawn(PageKey page) {
        const StrokeList* list = ink.Strokes(page);
        if (!list || list->empty())
            return {};
        const Stroke& stroke = list->front().stroke;
        const SlideMapping& m = overlays.canvas.Mapping();
        return {m.ToCanvas(stroke.Points().front()), stroke.Width() * m.scale};
    }
};

// Until the deck is read the ink is mapped to the whole window; the slide's
// aspect then places the slide (a 4:3 slide on a 16:9 screen stands 240 px in,
// a 16:9 one on a 4:3 screen has bars above and below).
// The ink drawn until then stays where it was drawn, its width too, and so
// does what an undo brings back; the board's ink, which always maps to the
// whole canvas, is left alone.
TEST_F(OverlaySetSlideAspect, InkDrawnBeforeTheAspectIsKnownStaysWhereItWasDrawn) {
    // A 4:3 screen: a 16:9 slide has bars above and below, its units smaller than
    // the whole window's.
    overlays.Show(OverlayTarget{RECT{0, 0, 1200, 900}, 96});
    const SlideMapping whole = overlays.canvas.Mapping();
    ASSERT_FLOAT_EQ(whole.left, 0);
    auto drawAt = [&](PageKey page, float x, float y) {
        const InkPoint a = whole.ToSlide(x, y);
        const InkPoint b = whole.ToSlide(x + 100, y + 50);
        ink.BeginStroke(page, Stroke({a, b}, 0xFFFF0000, whole.ToSlide(8), true, true));
    };
    drawAt(PositionPage(1), 300, 400);
    drawAt(SlidePage(257), 500, 200);
    drawAt(BoardPage(1), 100, 100);
    drawAt(PositionPage(2), 700, 600);
    ASSERT_TRUE(ink.ClearPage(PositionPage(2)));  // in its history, for an undo

    overlays.SetSlideAspect(16.0f / 9);
    const SlideMapping slide = overlays.canvas.Mapping();
    ASSERT_GT(slide.top, 100) << "the slide's own place";
    for (const auto& [page, x, y] : {std::tuple{PositionPage(1), 300.0f, 400.0f},
                                     std::tuple{SlidePage(257), 500.0f, 200.0f}}) {
        const auto [at, width] = Drawn(page);
        EXPECT_NEAR(at.x, x, 0.01f);
        EXPECT_NEAR(at.y, y, 0.01f);
        EXPECT_NEAR(width, 8, 0.01f) << "as wide as drawn";
    }
    const StrokeList* board = ink.Strokes(BoardPage(1));
    ASSERT_TRUE(board && !board->empty());
    EXPECT_NEAR(whole.ToCanvas(board->front().stroke.Points().front()).x, 100, 0.01f)
        << "the board's ink maps to the whole canvas still";
    ASSERT_TRUE(ink.Undo(PositionPage(2)));
    EXPECT_NEAR(Drawn(PositionPage(2)).first.x, 700, 0.01f) << "what an undo brings back";
    EXPECT_NEAR(Drawn(PositionPage(2)).first.y, 600, 0.01f);

    // Known already: a read of the same deck again, or the window moving, leaves the ink on the
    // slide.
    const InkPoint before = ink.Strokes(PositionPage(1))->front().stroke.Points().front();
    overlays.SetSlideAspect(16.0f / 9);
    overlays.Show(OverlayTarget{RECT{0, 0, 1920, 1080}, 96});
    const InkPoint after = ink.Strokes(PositionPage(1))->front().stroke.Points().front();
    EXPECT_EQ(before.x, after.x);
    EXPECT_EQ(before.y, after.y);
    overlays.Hide();
}

TEST_F(OverlaySetPlacement, BarsAreNeverShownAnywhereButTheirPlace) {
    std::vector<Placement> placements;
    g_placements = &placements;
    HHOOK hook =
        ::SetWindowsHookExW(WH_CALLWNDPROCRET, RecordPlacement, nullptr, ::GetCurrentThreadId());
    ASSERT_TRUE(hook);
    // Shown on one monitor size, then laid out again for another (the bars change size).
    overlays.Show(OverlayTarget{RECT{0, 0, 1920, 1080}, 96});
    const RECT first = overlays.toolbar.ScreenRect();
    overlays.Refresh(OverlayTarget{RECT{0, 0, 1920, 1080}, 144});
    const RECT second = overlays.toolbar.ScreenRect();
    overlays.TogglePanel(PanelKind::Pen);
    ::UnhookWindowsHookEx(hook);
    g_placements = nullptr;

    EXPECT_NE(first.right - first.left, second.right - second.left) << "no new size";
    const HWND bars[] = {overlays.toolbar.Hwnd(), overlays.pageBarLeft.Hwnd(),
                         overlays.pageBarRight.Hwnd(), overlays.penPanel.Hwnd()};
    int seen = 0;
    for (const Placement& p : placements) {
        bool isBar = false;
        for (HWND bar : bars)
            isBar |= p.window == bar;
        if (!isBar || !p.visible)
            continue;
        ++seen;
        EXPECT_FALSE(p.at.x == 0 && p.at.y == 0) << "a bar went to the corner while shown";
        EXPECT_GT(p.at.y, 540) << "a shown bar away from the bottom edge: " << p.at.x << ","
                               << p.at.y;
    }
    EXPECT_GT(seen, 0) << "no move of a shown bar was seen";
    EXPECT_TRUE(overlays.penPanel.IsVisible());
    overlays.Hide();
}

// The show moved to another monitor (the overlays follow the audience's
// window, the display changed) while the pen panel was open.
TEST_F(OverlaySetPlacement, AnOpenPanelGoesWithTheToolbar) {
    overlays.Show(OverlayTarget{RECT{0, 0, 1920, 1080}, 96});
    overlays.TogglePanel(PanelKind::Pen);
    ASSERT_TRUE(overlays.penPanel.IsVisible());
    const RECT projector{1920, 0, 3200, 1024};
    overlays.Show(OverlayTarget{projector, 96});
    EXPECT_TRUE(overlays.penPanel.IsVisible());
    const RECT panel = overlays.penPanel.ScreenRect();
    const RECT bar = overlays.toolbar.ScreenRect();
    EXPECT_GE(panel.left, projector.left) << "the panel stayed on the other monitor";
    EXPECT_LE(panel.right, projector.right);
    EXPECT_LE(panel.bottom, bar.top) << "not above the tool bar";
    overlays.Hide();
}

LPARAM At(int x, int y) {
    return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
}

TEST_F(OverlaySetInkActions, StandBesideTheToolbarWhileThePenOrEraserIsTheTool) {
    overlays.Show(OverlayTarget{RECT{0, 0, 1920, 1080}, 96});
    EXPECT_FALSE(overlays.inkActions.IsVisible()) << "the pointer tool has no ink actions";

    // The tool bar and the page bars keep the places they have without it.
    const BarPlacement places =
        PlaceBars(RECT{0, 0, 1920, 1080}, Size{274, 59}, Size{224, 59}, Size{224, 59});
    for (InkMode tool : {InkMode::Pen, InkMode::Eraser}) {
        overlays.SetTool(tool);
        ASSERT_TRUE(overlays.inkActions.IsVisible()) << static_cast<int>(tool);
        const RECT t = overlays.toolbar.ScreenRect();
        const RECT a = overlays.inkActions.ScreenRect();
        EXPECT_EQ(t.left, places.toolbar.x);
        EXPECT_EQ(t.top, places.toolbar.y);
        EXPECT_EQ(overlays.pageBarLeft.ScreenRect().left, places.left.x);
        EXPECT_EQ(overlays.pageBarRight.ScreenRect().left, places.right.x);
        EXPECT_EQ(a.left, t.right + 8) << "right of the tool bar";
        EXPECT_EQ(a.bottom, t.bottom) << "on the same baseline";
        EXPECT_LT(a.right, overlays.pageBarRight.ScreenRect().left);
        // Cut out of the canvas's input region, 4 pixels around.
        HRGN region = ::CreateRectRgn(0, 0, 0, 0);
        ASSERT_NE(::GetWindowRgn(overlays.canvas.Hwnd(), region), ERROR);
        EXPECT_FALSE(::PtInRegion(region, a.left + 5, a.top + 5));
        EXPECT_FALSE(::PtInRegion(region, a.right + 2, a.top + 5));
        EXPECT_TRUE(::PtInRegion(region, a.right + 6, a.top - 20));
        ::DeleteObject(region);
    }

    // The buttons follow the shown page's history, and undo reaches the canvas.
    EXPECT_FALSE(overlays.inkActions.Available(InkAction::Undo));
    overlays.SetTool(InkMode::Pen);
    ::SendMessageW(overlays.canvas.Hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, At(300, 300));
    ::SendMessageW(overlays.canvas.Hwnd(), WM_LBUTTONUP, 0, At(300, 300));
    EXPECT_TRUE(overlays.inkActions.Available(InkAction::Undo));
    EXPECT_FALSE(overlays.inkActions.Available(InkAction::Redo));
    const RECT undo = FindInkActionButton(ComputeInkActionsLayout(59), InkAction::Undo)->rect;
    const int ux = (undo.left + undo.right) / 2, uy = (undo.top + undo.bottom) / 2;
    ::SendMessageW(overlays.inkActions.Hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, At(ux, uy));
    ::SendMessageW(overlays.inkActions.Hwnd(), WM_LBUTTONUP, 0, At(ux, uy));
    EXPECT_TRUE(ink.Strokes(PositionPage(1))->empty());
    EXPECT_FALSE(overlays.inkActions.Available(InkAction::Undo));
    EXPECT_TRUE(overlays.inkActions.Available(InkAction::Redo));
    overlays.canvas.SetPage(2);
    EXPECT_FALSE(overlays.inkActions.Available(InkAction::Redo)) << "page 2 has its own history";

    overlays.SetTool(InkMode::None);
    EXPECT_FALSE(overlays.inkActions.IsVisible());
    overlays.SetTool(InkMode::Pen);
    overlays.Hide();
    EXPECT_FALSE(overlays.inkActions.IsVisible());
}

// Once the overlays are down (the show went), whatever the tool still does
// (a click taken after the hide on the tool bar or a panel, a stroke's undo
// state, the offer of kept ink, a new layout) shows none of its windows.
TEST_F(OverlaySetInkActions, NothingIsShownWhileTheOverlaysAreDown) {
    overlays.Show(OverlayTarget{RECT{0, 0, 1920, 1080}, 96});
    overlays.SetTool(InkMode::Pen);
    overlays.TogglePanel(PanelKind::Pen);
    ASSERT_TRUE(overlays.penPanel.IsVisible());
    ASSERT_TRUE(overlays.inkActions.IsVisible());
    overlays.Hide();

    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"the pen button again (its panel)", [&] { overlays.TogglePanel(PanelKind::Pen); }},
        {"the pen panel closed and opened",
         [&] {
             overlays.ClosePanels();
             overlays.TogglePanel(PanelKind::Pen);
         }},
        {"the eraser", [&] { overlays.SetTool(InkMode::Eraser); }},
        {"the eraser's panel", [&] { overlays.TogglePanel(PanelKind::Eraser); }},
        {"the pen again", [&] { overlays.SetTool(InkMode::Pen); }},
        {"the undo state",
         [&] {
             overlays.canvas.onUndoStateChanged();
             overlays.inkActions.SetAvailable(true, true);
         }},
        {"a raise", [&] { overlays.Raise(); }},
        {"a new layout",
         [&] {
             overlays.Refresh(OverlayTarget{RECT{0, 0, 1920, 1080}, 144});
         }},
        {"the kept ink offered",
         [&] {
             overlays.ShowRestoreOffer(RestoreChoices{3, 2});
         }},
        {"the page", [&] { overlays.ShowPageOnBars(4, 12); }},
    };
    const std::pair<const char*, LayeredWindow*> windows[] = {
        {"canvas", &overlays.canvas},
        {"tool bar", &overlays.toolbar},
        {"left page bar", &overlays.pageBarLeft},
        {"right page bar", &overlays.pageBarRight},
        {"pen panel", &overlays.penPanel},
        {"eraser panel", &overlays.eraserPanel},
        {"ink actions", &overlays.inkActions},
        {"restore bar", &overlays.restoreBar},
    };
    for (const auto& [what, step] : steps) {
        SCOPED_TRACE(what);
        step();
        for (const auto& [name, window] : windows) {
            EXPECT_FALSE(::IsWindowVisible(window->Hwnd())) << name;
            EXPECT_FALSE(window->IsVisible()) << name;
        }
    }
}

bool InRegionOf(HWND window, POINT screen) {
    UniqueRegion region(::CreateRectRgn(0, 0, 0, 0));
    if (::GetWindowRgn(window, region.get()) == ERROR)
        return true;  // no region: the whole window
    RECT w{};
    ::GetWindowRect(window, &w);
    return ::PtInRegion(region.get(), screen.x - w.left, screen.y - w.top) != FALSE;
}

POINT Middle(const RECT& r) {
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// A press on the canvas while the pen panel is open (the panel closes): from
// the press on the canvas takes input everywhere, where the panel was and
// where the bars are, until the stroke ends; then the bars' holes are back.
TEST_F(OverlaySetInkActions, TheCanvasIsWholeFromAPressUntilItsPointerLifts) {
    overlays.canvas.onPointerDown = [this] { overlays.CanvasPressed(); };
    overlays.Show(OverlayTarget{RECT{0, 0, 1920, 1080}, 96});
    overlays.SetTool(InkMode::Pen);
    overlays.TogglePanel(PanelKind::Pen);
    ASSERT_TRUE(overlays.penPanel.IsVisible());
    const RECT panel = overlays.penPanel.ScreenRect();
    const RECT toolbar = overlays.toolbar.ScreenRect();
    HWND canvas = overlays.canvas.Hwnd();
    ASSERT_FALSE(InRegionOf(canvas, Middle(panel)));
    ASSERT_FALSE(InRegionOf(canvas, Middle(toolbar)));

    ::SendMessageW(canvas, WM_LBUTTONDOWN, MK_LBUTTON, At(300, 800));
    EXPECT_FALSE(overlays.penPanel.IsVisible()) << "the press closes the panel";
    EXPECT_TRUE(overlays.CanvasHoles().empty());
    EXPECT_TRUE(InRegionOf(canvas, Middle(panel))) << "where the panel was";
    EXPECT_TRUE(InRegionOf(canvas, Middle(toolbar))) << "where the tool bar is";
    // Whatever else changes during the stroke (the tool bar raised) keeps it whole.
    overlays.Raise();
    EXPECT_TRUE(InRegionOf(canvas, Middle(panel)));
    const POINT over = Middle(panel);
    ::SendMessageW(canvas, WM_MOUSEMOVE, MK_LBUTTON, At(over.x, over.y));
    ::SendMessageW(canvas, WM_MOUSEMOVE, MK_LBUTTON, At(900, 800));
    ::SendMessageW(canvas, WM_LBUTTONUP, 0, At(900, 800));

    EXPECT_FALSE(InRegionOf(canvas, Middle(toolbar))) << "the tool bar's hole is back";
    EXPECT_TRUE(InRegionOf(canvas, Middle(panel))) << "no hole where the closed panel was";
    EXPECT_EQ(overlays.CanvasHoles().size(), 4u) << "three bars and the ink actions";
    // A stroke ended by a change of tool gives the holes back too.
    ::SendMessageW(canvas, WM_LBUTTONDOWN, MK_LBUTTON, At(300, 800));
    EXPECT_TRUE(InRegionOf(canvas, Middle(toolbar)));
    overlays.SetTool(InkMode::Eraser);
    EXPECT_FALSE(InRegionOf(canvas, Middle(toolbar)));
    ::SendMessageW(canvas, WM_LBUTTONUP, 0, At(300, 800));
}

TEST_F(OverlaySetPlacement, AWindowThatCannotBeMadeIsNamed) {
    // A second set of windows for the same objects cannot be made: the first
    // window that fails is named, with the system's reason.
    EXPECT_FALSE(overlays.Create(::GetModuleHandleW(nullptr), failed, error));
    EXPECT_EQ(failed, L"画布");
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_ALREADY_EXISTS));
}

}  // namespace
}  // namespace tpt

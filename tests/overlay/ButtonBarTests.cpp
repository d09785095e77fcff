// The button state machine driven by real mouse messages to real bars, and
// the pixels the bars render.
#include "OverlayTestUtil.h"

#include "common/Settings.h"
#include "tool/overlay/InkActionsBar.h"
#include "tool/overlay/PageBar.h"
#include "tool/overlay/PenPanel.h"
#include "tool/overlay/Toolbar.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

namespace tpt {
namespace {

// Sends mouse messages straight to real bars and checks the hover and press state they keep, the
// commands they report and the pixels on their surfaces. For the tool bar and the page bar a
// shared fixture creates, lays out and shows the bar and turns reported commands into words, so a
// test compares lists of strings. The ink-actions bar and the pen panel report through other
// callbacks and are set up inside their tests. SendMessageW returns after the window has handled
// the message, so state and pixels are read directly after a call.
constexpr wchar_t kBarClass[] = L"TamberPptToolBar";

// Packs a client position as mouse messages carry it: x in the low word, y in the high word. The
// casts keep the low 16 bits, so a negative coordinate travels in two's complement, -1 as 0xFFFF.
LPARAM Point(int x, int y) {
    return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
}

// Overloaded for both command types so that the generic callback in Open compiles for either bar.
// A value outside the listed ones ends up as "?", which then fails the comparison of the click
// list.
const char* Name(ToolbarCommand c) {
    switch (c) {
        case ToolbarCommand::Pointer:
            return "pointer";
        case ToolbarCommand::Pen:
            return "pen";
        case ToolbarCommand::Eraser:
            return "eraser";
        case ToolbarCommand::Board:
            return "board";
        case ToolbarCommand::EndShow:
            return "end";
    }
    return "?";
}

const char* Name(PageBarCommand c) {
    switch (c) {
        case PageBarCommand::Previous:
            return "previous";
        case PageBarCommand::Next:
            return "next";
        case PageBarCommand::Label:
            return "label";
    }
    return "?";
}

using Clicks = std::vector<std::string>;

// Integer division rounds a half away: {9, 9, 256, 56} gives (132, 32). Right and bottom edges are
// exclusive, but the centre of a rectangle with some area still falls inside it.
POINT Centre(const RECT& r) {
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Drops what the system posted meanwhile (mouse-leave notices of TrackMouseEvent)
// so that no test sees another's messages.
void DrainMessages() {
    // The null handle takes in messages for every window of this thread. They are removed without
    // being dispatched, so no window reacts to them.
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
}

// Fixture for the bars that report through onCommand. The bar itself is a local of the test body
// and is gone before TearDown runs; clicks and held belong to the fixture, which gtest builds anew
// for each test.
template <typename Bar>
class BarTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(RegisterOverlayClass(::GetModuleHandleW(nullptr), kBarClass));
        // The theme colour lives outside the fixture and would carry over from a test that changes
        // it, so it is reset both before and after each test.
        SetThemeColor(kDefaultThemeColor);
    }
    void TearDown() override {
        DrainMessages();
        SetThemeColor(kDefaultThemeColor);
    }
    // Layout runs before Show, so the first render already has the final button rectangles, which
    // the tests read from bar.buttons. The callback is attached last; nothing reported during the
    // setup can get into clicks.
    void Open(Bar& bar) {
        ASSERT_TRUE(bar.Create(0, 0, 100, 100, kBarClass));
        bar.Layout(1080, 96);
        bar.MoveTo(600, 500);
        bar.Show(true);
        ASSERT_TRUE(bar.HasSurface());
        bar.onCommand = [this](auto command) { clicks.push_back(Name(command)); };
    }
    void Send(Bar& bar, UINT message, POINT p) {
        // Mirrors the button flag a real mouse message would carry: set on a press, set on a move
        // while the button is down, clear on a release. The whole || expression is the condition
        // of the ?: operator.
        WPARAM keys =
            message == WM_LBUTTONDOWN || (message == WM_MOUSEMOVE && held) ? MK_LBUTTON : 0;
        if (message == WM_LBUTTONDOWN)
            held = true;
        if (message == WM_LBUTTONUP)
            held = false;
        ::SendMessageW(bar.Hwnd(), message, keys, Point(p.x, p.y));
    }
    // Delivers the leave notice at once instead of waiting for the system's. It does not touch
    // held, so a move sent afterwards still carries MK_LBUTTON, as with a user who keeps the
    // button down.
    void Leave(Bar& bar) { ::SendMessageW(bar.Hwnd(), WM_MOUSELEAVE, 0, 0); }

    Clicks clicks;
    bool held = false;
};

using ToolbarTest = BarTest<Toolbar>;
using PageBarTest = BarTest<PageBar>;

TEST_F(ToolbarTest, ClickReportsTheIdOnce) {
    Toolbar bar;
    Open(bar);
    POINT pen = Centre(bar.PenAnchor());
    Send(bar, WM_MOUSEMOVE, pen);
    EXPECT_TRUE(bar.tracking);
    // Ids start at 1 and 0 means no button, so id 2 is buttons[1].
    EXPECT_EQ(bar.hoverId, 2);
    EXPECT_TRUE(bar.buttons[1].hovered);
    Send(bar, WM_LBUTTONDOWN, pen);
    EXPECT_EQ(bar.pressedId, 2);
    EXPECT_TRUE(bar.buttons[1].pressed);
    Send(bar, WM_LBUTTONUP, pen);
    EXPECT_EQ(clicks, Clicks{"pen"});
    EXPECT_EQ(bar.pressedId, 0);
    EXPECT_FALSE(bar.buttons[1].pressed);
    // A release without a press reports nothing.
    Send(bar, WM_LBUTTONUP, pen);
    EXPECT_EQ(clicks, Clicks{"pen"});

    // Runs through all five buttons in id order. The list already holds the "pen" of the first
    // click, hence six entries at the end.
    for (int id = 1; id <= 5; ++id) {
        POINT p = Centre(bar.buttons[id - 1].rect);
        Send(bar, WM_MOUSEMOVE, p);
        Send(bar, WM_LBUTTONDOWN, p);
        Send(bar, WM_LBUTTONUP, p);
    }
    EXPECT_EQ(clicks, (Clicks{"pen", "pointer", "pen", "eraser", "board", "end"}));
}

TEST_F(ToolbarTest, PressDraggedOffAndReleasedElsewhereReportsNothing) {
    Toolbar bar;
    Open(bar);
    POINT pen = Centre(bar.PenAnchor());
    POINT eraser = Centre(bar.EraserAnchor());
    // A spot of the pen button's own background, outside its glyph.
    const int sx = bar.PenAnchor().left + 4;
    // Mid-height, 4 pixels in from the left edge: the fill shows here, so the three looks can be
    // told apart by one pixel. The pen is not the selected tool at this point, so its fill is free
    // to change with hover and press.
    const int sy = (bar.PenAnchor().top + bar.PenAnchor().bottom) / 2;

    const uint32_t idle = bar.PixelAt(sx, sy);
    Send(bar, WM_MOUSEMOVE, pen);
    const uint32_t hovered = bar.PixelAt(sx, sy);
    Send(bar, WM_LBUTTONDOWN, pen);
    const uint32_t pressed = bar.PixelAt(sx, sy);
    // Each step from idle to hovered to pressed lightens the fill; comparing the red channel alone
    // avoids tying the test to exact colours.
    EXPECT_LT(test::Red(idle), test::Red(hovered));
    EXPECT_LT(test::Red(hovered), test::Red(pressed));

    Send(bar, WM_MOUSEMOVE, eraser);
    EXPECT_FALSE(bar.buttons[1].pressed) << "the pressed look follows the mouse";
    EXPECT_FALSE(bar.buttons[2].pressed);
    EXPECT_FALSE(bar.buttons[2].hovered) << "nothing else changes while a button is held";
    // The hover stays on the button that was pressed, although the mouse is now over the eraser.
    // That is why the pen falls back to its hovered look and not to its idle one.
    EXPECT_EQ(bar.hoverId, 2);
    EXPECT_EQ(bar.PixelAt(sx, sy), hovered);

    Send(bar, WM_MOUSEMOVE, pen);
    EXPECT_TRUE(bar.buttons[1].pressed);
    EXPECT_EQ(bar.PixelAt(sx, sy), pressed);

    Send(bar, WM_MOUSEMOVE, eraser);
    Send(bar, WM_LBUTTONUP, eraser);
    // The release came over a different button than the press, so neither of the two is reported,
    // and the pending press is dropped.
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(bar.pressedId, 0);
    for (const Button& b : bar.buttons)
        EXPECT_FALSE(b.pressed);
}

TEST_F(ToolbarTest, LeavingTheBarCancelsThePress) {
    Toolbar bar;
    Open(bar);
    POINT pen = Centre(bar.PenAnchor());
    Send(bar, WM_MOUSEMOVE, pen);
    Send(bar, WM_LBUTTONDOWN, pen);
    // With no capture, a release outside the bar goes to some other window. The leave notice is
    // the last the bar hears of the drag, so it has to end the press here.
    Leave(bar);
    EXPECT_FALSE(bar.tracking);
    EXPECT_EQ(bar.hoverId, 0);
    EXPECT_EQ(bar.pressedId, 0);
    for (const Button& b : bar.buttons)
        EXPECT_FALSE(b.hovered || b.pressed);
    Send(bar, WM_MOUSEMOVE, pen);  // back over the same button, still held
    // The first move after a leave arms the tracking again; otherwise the next leave would go
    // unnoticed.
    EXPECT_TRUE(bar.tracking);
    // The move carries MK_LBUTTON, but a held button alone does not start a press: that takes a
    // new WM_LBUTTONDOWN on a button.
    EXPECT_FALSE(bar.buttons[1].pressed);
    Send(bar, WM_LBUTTONUP, pen);
    EXPECT_TRUE(clicks.empty());
    EXPECT_NE(::GetCapture(), bar.Hwnd()) << "bars never capture the mouse";
}

TEST_F(ToolbarTest, PressOutsideAnyButtonDoesNothing) {
    Toolbar bar;
    Open(bar);
    const int gapX = bar.buttons[0].rect.right;  // right edges are outside
    POINT gap{gapX, 30};
    Send(bar, WM_MOUSEMOVE, gap);
    EXPECT_EQ(bar.hoverId, 0);
    Send(bar, WM_LBUTTONDOWN, gap);
    EXPECT_EQ(bar.pressedId, 0);
    // The button went down in the gap, so pressedId is still 0 when it is released over the first
    // button. A click needs both its press and its release on the same button.
    Send(bar, WM_MOUSEMOVE, Centre(bar.buttons[0].rect));
    Send(bar, WM_LBUTTONUP, Centre(bar.buttons[0].rect));
    EXPECT_TRUE(clicks.empty());
}

TEST_F(ToolbarTest, BackgroundAndSelectedButtonPixels) {
    Toolbar bar;
    Open(bar);
    // Between the pointer and pen buttons: only the bar background.
    const uint32_t background = bar.PixelAt(bar.buttons[0].rect.right + 1, 30);
    // The expected colour has alpha 0xF8 = 248 and is premultiplied before comparing, because the
    // surface stores premultiplied pixels: red 0x18 = 24 becomes 24 * 248 / 255, about 23.
    EXPECT_TRUE(test::NearPixel(background, test::Premultiply(0xF8181614)))
        << std::hex << background;
    EXPECT_EQ(test::Alpha(background), 248);
    // Transparent corner outside the rounded background.
    EXPECT_EQ(bar.PixelAt(0, 0), 0u);

    // Reads the button's fill beside the glyph; the centre would hit the glyph itself.
    auto buttonSpot = [&](int index) {
        const RECT& r = bar.buttons[index].rect;
        return bar.PixelAt(r.left + 4, (r.top + r.bottom) / 2);
    };
    // Pointer is the selected tool from the start: nothing has called SetSelectedTool yet.
    EXPECT_TRUE(test::NearPixel(buttonSpot(0), kDefaultThemeColor)) << std::hex << buttonSpot(0);
    bar.SetSelectedTool(ToolbarCommand::Eraser);
    // No Redraw comes between the selection and this read, so SetSelectedTool has to repaint both
    // the old and the new button itself.
    EXPECT_TRUE(test::NearPixel(buttonSpot(2), kDefaultThemeColor)) << std::hex << buttonSpot(2);
    EXPECT_FALSE(test::NearPixel(buttonSpot(0), kDefaultThemeColor, 40));

    SetThemeColor(0xFF2D7FF9);
    // After a change of theme colour the test asks for the repaint explicitly before it reads the
    // surface.
    bar.Redraw();
    EXPECT_TRUE(test::NearPixel(buttonSpot(2), 0xFF2D7FF9)) << std::hex << buttonSpot(2);
}

TEST_F(PageBarTest, LabelReportsItselfButNotAboveItsTopEdge) {
    PageBar bar;
    Open(bar);
    const RECT label = bar.buttons[2].rect;
    ASSERT_TRUE(bar.buttons[2].ownerDrawn);
    POINT on = Centre(label);
    Send(bar, WM_MOUSEMOVE, on);
    Send(bar, WM_LBUTTONDOWN, on);
    Send(bar, WM_LBUTTONUP, on);
    EXPECT_EQ(clicks, Clicks{"label"});

    // One pixel above the label's top edge is still on the bar but belongs to no button.
    POINT above{on.x, label.top - 1};  // within the top 15 % of the bar
    Send(bar, WM_MOUSEMOVE, above);
    Send(bar, WM_LBUTTONDOWN, above);
    EXPECT_EQ(bar.pressedId, 0);
    Send(bar, WM_LBUTTONUP, above);
    // Starts the press above the label and ends it on the label. The click list must not grow,
    // because the press never belonged to the label.
    Send(bar, WM_LBUTTONDOWN, above);
    Send(bar, WM_MOUSEMOVE, on);
    Send(bar, WM_LBUTTONUP, on);
    EXPECT_EQ(clicks, Clicks{"label"});

    for (int index : {0, 1}) {
        POINT p = Centre(bar.buttons[index].rect);
        Send(bar, WM_MOUSEMOVE, p);
        Send(bar, WM_LBUTTONDOWN, p);
        Send(bar, WM_LBUTTONUP, p);
    }
    EXPECT_EQ(clicks, (Clicks{"label", "previous", "next"}));
}

TEST_F(PageBarTest, LabelHasNoButtonLookAndShowsItsText) {
    PageBar bar;
    Open(bar);
    const RECT label = bar.buttons[2].rect;
    // Counts the label's light pixels by their red channel. The bar background has a red of about
    // 23, far below 128, so what is counted is the text.
    auto lightPixels = [&] {
        int n = 0;
        for (int y = label.top; y < label.bottom; ++y) {
            for (int x = label.left; x < label.right; ++x)
                n += test::Red(bar.PixelAt(x, y)) > 128;
        }
        return n;
    };
    // The label's corner shows the bar background, not a button fill.
    EXPECT_TRUE(
        test::NearPixel(bar.PixelAt(label.left + 2, label.top + 2), test::Premultiply(0xF8181614)));
    // Hover and press are both applied before the corner is read again, since either one would
    // change the fill of an ordinary button.
    POINT on = Centre(label);
    Send(bar, WM_MOUSEMOVE, on);
    Send(bar, WM_LBUTTONDOWN, on);
    EXPECT_TRUE(
        test::NearPixel(bar.PixelAt(label.left + 2, label.top + 2), test::Premultiply(0xF8181614)));
    Send(bar, WM_LBUTTONUP, on);

    const int unknown = lightPixels();
    EXPECT_GT(unknown, 20) << "第 ? 页 was not drawn";
    // The rectangle was copied before this call, so both counts cover the same pixels and the
    // difference comes from the text alone.
    bar.SetPage(1234, 5678);
    EXPECT_GT(lightPixels(), unknown) << "a longer label draws more";
}

// A read finds the page as it was every 2 s while nothing happens: the bars
// draw again only when what they show changed.
TEST_F(PageBarTest, TheSamePageAgainDrawsNothing) {
    // Counts the paints and passes them on, so the bar still draws as usual.
    class CountingBar : public PageBar {
      public:
        int paints = 0;

      protected:
        void Paint(Gdiplus::Graphics& graphics, const RECT& clip) override {
            ++paints;
            PageBar::Paint(graphics, clip);
        }
    };
    CountingBar bar;
    Open(bar);
    bar.SetPage(3, 12);
    const int afterFirst = bar.paints;
    // Proves that the counter works; without it the equality below would also hold for a bar that
    // never paints.
    EXPECT_GT(afterFirst, 0);
    bar.SetPage(3, 12);
    EXPECT_EQ(bar.paints, afterFirst) << "the same page was drawn again";
    // Each row differs from the state before it in one value: the page goes from 3 to 4, the count
    // from 12 to 13, then the board flag goes on and off again. A comparison that forgets one of
    // the three fails on its row.
    const struct {
        int page, count;
        bool board;
    } changes[] = {{4, 12, false}, {4, 13, false}, {4, 13, true}, {4, 13, false}};
    for (const auto& c : changes) {
        const int before = bar.paints;
        if (c.board)
            bar.SetBoardPage(c.page, c.count);
        else
            bar.SetPage(c.page, c.count);
        EXPECT_GT(bar.paints, before) << c.page << "/" << c.count << (c.board ? " board" : "");
        EXPECT_EQ(bar.ShowsBoard(), c.board);
    }
}

TEST(PenPanelPixels, SwatchesShowTheirColoursAndSelectionTheTheme) {
    ASSERT_TRUE(RegisterOverlayClass(::GetModuleHandleW(nullptr), kBarClass));
    SetThemeColor(kDefaultThemeColor);
    Settings settings;  // 红色, 中
    PenPanel panel(settings);
    ASSERT_TRUE(panel.Create(0, 0, 100, 100, kBarClass));
    panel.Layout(1080, 96);
    panel.MoveTo(300, 300);
    panel.Show(true);
    // The nine swatches follow four other buttons, so palette entry j is buttons[4 + j], from 4 to
    // 12.
    for (int j = 0; j < 9; ++j) {
        POINT c = Centre(panel.buttons[4 + j].rect);
        EXPECT_TRUE(test::NearPixel(panel.PixelAt(c.x, c.y), PenPalette[j].color)) << j;
    }
    const RECT& lit = panel.buttons[1].rect;    // 中
    const RECT& unlit = panel.buttons[0].rect;  // 细
    EXPECT_TRUE(test::NearPixel(panel.PixelAt(lit.left + 3, (lit.top + lit.bottom) / 2),
                                kDefaultThemeColor));
    EXPECT_FALSE(test::NearPixel(panel.PixelAt(unlit.left + 3, (unlit.top + unlit.bottom) / 2),
                                 kDefaultThemeColor, 40));
    // The red swatch is lit: its button background around the circle is the theme colour.
    const RECT& red = panel.buttons[4 + 3].rect;
    EXPECT_TRUE(test::NearPixel(panel.PixelAt(red.left + 3, (red.top + red.bottom) / 2),
                                kDefaultThemeColor));
    DrainMessages();
}

// Pixels of a rectangle of the bar that are nearly white: the glyph at full strength.
int BrightPixels(const LayeredWindow& bar, const RECT& r) {
    // A pixel counts when red, green and blue are all above 0xC0 (192). A coloured fill with one
    // darker channel is left out, and so is a dimmed glyph.
    int bright = 0;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            const uint32_t p = bar.PixelAt(x, y);
            if (((p >> 16) & 0xFF) > 0xC0 && ((p >> 8) & 0xFF) > 0xC0 && (p & 0xFF) > 0xC0)
                ++bright;
        }
    }
    return bright;
}

TEST(InkActionsBar, ReportsOnlyWhatCanBeDoneAndDimsTheRest) {
    ASSERT_TRUE(RegisterOverlayClass(::GetModuleHandleW(nullptr), kBarClass));
    InkActionsBar bar;
    ASSERT_TRUE(bar.Create(0, 0, 100, 100, kBarClass));
    bar.Layout(1080, 96);
    EXPECT_EQ(bar.Width(), 110);  // two tool-bar buttons with the tool bar's spacing
    EXPECT_EQ(bar.Height(), 59);
    bar.MoveTo(300, 300);
    bar.Show(true);
    std::vector<InkAction> actions;
    bar.onAction = [&](InkAction a) { actions.push_back(a); };
    // 59 is the bar's height checked above, so the computed rectangles match the ones on the
    // window.
    const BarLayout layout = ComputeInkActionsLayout(59);
    const RECT undo = FindInkActionButton(layout, InkAction::Undo)->rect;
    const RECT redo = FindInkActionButton(layout, InkAction::Redo)->rect;
    auto click = [&](const RECT& r) {
        const POINT c = Centre(r);
        ::SendMessageW(bar.Hwnd(), WM_MOUSEMOVE, 0, Point(c.x, c.y));
        ::SendMessageW(bar.Hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, Point(c.x, c.y));
        ::SendMessageW(bar.Hwnd(), WM_LBUTTONUP, 0, Point(c.x, c.y));
    };

    // SetAvailable has not been called yet: both actions start out unavailable, dimmed and deaf to
    // clicks.
    EXPECT_EQ(BrightPixels(bar, undo), 0) << "nothing to undo: dimmed";
    EXPECT_EQ(BrightPixels(bar, redo), 0);
    click(undo);
    click(redo);
    EXPECT_TRUE(actions.empty());

    // The arguments are undo, then redo. The pixels are read straight afterwards, so the call has
    // to repaint the bar by itself.
    bar.SetAvailable(true, false);
    EXPECT_GT(BrightPixels(bar, undo), 20);
    EXPECT_EQ(BrightPixels(bar, redo), 0);
    click(undo);
    click(redo);
    EXPECT_EQ(actions, (std::vector<InkAction>{InkAction::Undo}));

    bar.SetAvailable(false, true);
    click(redo);
    EXPECT_EQ(actions, (std::vector<InkAction>{InkAction::Undo, InkAction::Redo}));
    // Undo was bright a moment ago, so this checks that losing an action dims its glyph again.
    EXPECT_EQ(BrightPixels(bar, undo), 0);
    DrainMessages();
}

TEST(PenPanel, ReportsTheKindClicked) {
    ASSERT_TRUE(RegisterOverlayClass(::GetModuleHandleW(nullptr), kBarClass));
    Settings settings;
    PenPanel panel(settings);
    ASSERT_TRUE(panel.Create(0, 0, 100, 100, kBarClass));
    panel.Layout(1080, 96);
    panel.MoveTo(300, 300);
    panel.Show(true);
    std::vector<size_t> kinds;
    panel.onKindChosen = [&](size_t k) { kinds.push_back(k); };
    // There is no move before the press here: a click on the panel does not depend on an earlier
    // hover.
    for (size_t k : {2u, 1u, 6u, 7u}) {
        // The layout is a temporary that lives to the end of this expression. Centre returns its
        // POINT by value, so nothing found in the layout is used after it is gone.
        const POINT c = Centre(FindPenKindButton(ComputePenPanelLayout(59), k)->rect);
        ::SendMessageW(panel.Hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, Point(c.x, c.y));
        ::SendMessageW(panel.Hwnd(), WM_LBUTTONUP, 0, Point(c.x, c.y));
    }
    EXPECT_EQ(kinds, (std::vector<size_t>{2, 1, 6, 7}));
    DrainMessages();
}

}  // namespace
}  // namespace tpt

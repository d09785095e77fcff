// The canvas as a real window, driven by the window messages the system sends it.
// Wine delivers no WM_TOUCH (RegisterTouchWindow and GetTouchInputInfo fail), so touch
// goes through HandleTouchInputs, the path WM_TOUCH takes after GetTouchInputInfo.
// The touch/mouse merge reads a clock the tests drive, so that no test depends on how
// fast the machine sends messages.

#include "common/Settings.h"
#include "common/WinHandles.h"
#include "tool/ink/Canvas.h"
#include "tool/ink/PenStyle.h"
#include "tool/ink/ShapeOutline.h"
#include "tool/ink/ShapeRecogniser.h"

#include <tpcshrd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace tpt {
namespace {

constexpr int kLeft = 50, kTop = 40, kWidth = 400, kHeight = 300;
constexpr uint32_t kClear = 0x01000000;
constexpr uint64_t kSecond = 1000;

struct Contact {
    DWORD id;
    DWORD flags;
    float x, y;  // canvas coordinates
};

bool RectIs(const RECT& r, LONG left, LONG top, LONG right, LONG bottom) {
    return r.left == left && r.top == top && r.right == right && r.bottom == bottom;
}

::testing::AssertionResult SameRect(const RECT& actual, RECT expected) {
    if (RectIs(actual, expected.left, expected.top, expected.right, expected.bottom))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got (" << actual.left << "," << actual.top << "," << actual.right << ","
           << actual.bottom << "), expected (" << expected.left << "," << expected.top << ","
           << expected.right << "," << expected.bottom << ")";
}

class CanvasTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(RegisterOverlayClass(::GetModuleHandleW(nullptr), L"TamberPptToolCanvas"));
    }

    void SetUp() override {
        canvas = std::make_unique<Canvas>(settings, document);
        ASSERT_TRUE(canvas->Create(0, 0, 100, 100, L"TamberPptToolCanvas"));
        canvas->onPointerDown = [this] { ++pointerDowns; };
        canvas->SetClock([this] { return now; });
        canvas->SetBounds(kLeft, kTop, kWidth, kHeight);
        canvas->Show(true);
        ASSERT_TRUE(canvas->HasSurface());
    }

    LRESULT Send(UINT message, int px, int py, WPARAM buttons) {
        return ::SendMessageW(canvas->Hwnd(), message, buttons,
                              MAKELPARAM(static_cast<WORD>(static_cast<short>(px)),
                                         static_cast<WORD>(static_cast<short>(py))));
    }
    void Down(int px, int py) { Send(WM_LBUTTONDOWN, px, py, MK_LBUTTON); }
    void Move(int px, int py) { Send(WM_MOUSEMOVE, px, py, MK_LBUTTON); }
    void Hover(int px, int py) { Send(WM_MOUSEMOVE, px, py, 0); }
    void Up(int px, int py) { Send(WM_LBUTTONUP, px, py, 0); }
    void Click(int px, int py) {
        Down(px, py);
        Up(px, py);
    }

    // One WM_TOUCH worth of contacts; positions go in as the system gives them, in
    // hundredths of a screen pixel.
    void Touch(std::initializer_list<Contact> contacts) {
        std::vector<TOUCHINPUT> inputs;
        for (const Contact& c : contacts) {
            TOUCHINPUT input{};
            input.x = static_cast<LONG>((kLeft + c.x) * 100);
            input.y = static_cast<LONG>((kTop + c.y) * 100);
            input.dwID = c.id;
            input.dwFlags = c.flags;
            inputs.push_back(input);
        }
        canvas->HandleTouchInputs(inputs);
    }

    size_t StrokeCount(int page = 1) const {
        const StrokeList* list = document.Strokes(PositionPage(page));
        return list ? list->size() : 0;
    }
    const Stroke& StrokeAt(size_t index, int page = 1) const {
        return document.Strokes(PositionPage(page))->at(index).stroke;
    }
    uint32_t Pixel(int px, int py) const { return canvas->PixelAt(px, py); }
    LONG_PTR ExStyle() const { return ::GetWindowLongPtrW(canvas->Hwnd(), GWL_EXSTYLE); }

    std::vector<uint32_t> Surface() const {
        std::vector<uint32_t> pixels;
        pixels.reserve(static_cast<size_t>(kWidth) * kHeight);
        for (int py = 0; py < kHeight; ++py) {
            for (int px = 0; px < kWidth; ++px)
                pixels.push_back(Pixel(px, py));
        }
        return pixels;
    }

    // What the screen shows now is what a full repaint of the page from its strokes
    // gives, pixel for pixel.
    ::testing::AssertionResult MatchesFullRepaint() {
        const std::vector<uint32_t> shown = Surface();
        canvas->Redraw();
        const std::vector<uint32_t> full = Surface();
        size_t differing = 0, first = 0;
        for (size_t i = 0; i < shown.size(); ++i) {
            if (shown[i] != full[i] && differing++ == 0)
                first = i;
        }
        if (differing == 0)
            return ::testing::AssertionSuccess();
        char at[160];
        std::snprintf(at, sizeof at, "%zu pixels differ; first at (%d, %d): shown %08X, full %08X",
                      differing, static_cast<int>(first % kWidth), static_cast<int>(first / kWidth),
                      shown[first], full[first]);
        return ::testing::AssertionFailure() << at;
    }

    // A window of this thread that can take the mouse capture from the canvas.
    UniqueWindow OtherWindow() {
        return UniqueWindow(::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr,
                                              nullptr, ::GetModuleHandleW(nullptr), nullptr));
    }

    Settings settings;
    InkDocument document;
    std::unique_ptr<Canvas> canvas;
    int pointerDowns = 0;
    uint64_t now = 1000000;
};

TEST_F(CanvasTest, StartsClickThroughAndInvisibleAndTakesInputOutsideNone) {
    EXPECT_EQ(canvas->Mode(), InkMode::None);
    EXPECT_TRUE(ExStyle() & WS_EX_TRANSPARENT);
    EXPECT_EQ(Pixel(0, 0), kClear);
    EXPECT_EQ(Pixel(kWidth - 1, kHeight - 1), kClear);
    EXPECT_EQ(::SendMessageW(canvas->Hwnd(), WM_ERASEBKGND, 0, 0), 1);

    Click(100, 100);  // the pointer tool draws nothing
    EXPECT_EQ(document.Strokes(PositionPage(1)), nullptr);
    EXPECT_EQ(pointerDowns, 0);

    canvas->SetMode(InkMode::Pen);
    EXPECT_FALSE(ExStyle() & WS_EX_TRANSPARENT);
    canvas->SetMode(InkMode::Eraser);
    EXPECT_FALSE(ExStyle() & WS_EX_TRANSPARENT);
    canvas->SetMode(InkMode::None);
    EXPECT_TRUE(ExStyle() & WS_EX_TRANSPARENT);
}

TEST_F(CanvasTest, ClickLeavesADotInThePenColour) {
    settings.penRatio = 0.05f;  // W = 15, a dot 12.75 px wide
    canvas->SetMode(InkMode::Pen);
    Click(100, 100);
    ASSERT_EQ(StrokeCount(), 1u);
    const Stroke& dot = StrokeAt(0);
    ASSERT_EQ(dot.Points().size(), 1u);
    EXPECT_FLOAT_EQ(dot.Points()[0].x, 100);
    EXPECT_FLOAT_EQ(dot.Points()[0].y, 100);
    EXPECT_FLOAT_EQ(dot.Width(), 15);
    EXPECT_EQ(dot.Color(), kDefaultPenColor);
    EXPECT_TRUE(dot.TaperStart() && dot.TaperEnd());
    EXPECT_EQ(pointerDowns, 1);
    EXPECT_EQ(Pixel(100, 100), kDefaultPenColor);
    EXPECT_EQ(Pixel(110, 100), kClear);
    EXPECT_FALSE(canvas->HasPointer(kMousePointer));
}

TEST_F(CanvasTest, PenSettingsAreReadLive) {
    canvas->SetMode(InkMode::Pen);
    settings.penRatio = 0;  // counts as 0.008
    settings.penColor = 0xFF0000FF;
    Click(50, 50);
    settings.penRatio = 0.02f;
    settings.penColor = 0x8000FF00;
    Click(80, 50);
    ASSERT_EQ(StrokeCount(), 2u);
    EXPECT_FLOAT_EQ(StrokeAt(0).Width(), 2.4f);
    EXPECT_EQ(StrokeAt(0).Color(), 0xFF0000FFu);
    EXPECT_FLOAT_EQ(StrokeAt(1).Width(), 6);
    EXPECT_EQ(StrokeAt(1).Color(), 0x8000FF00u);
}

TEST_F(CanvasTest, SizesFollowTheCanvasHeight) {
    canvas->Show(false);
    canvas->SetBounds(0, 0, 1920, 1080);
    for (float ratio : {0.008f, 0.0f, -1.0f}) {
        settings.penRatio = ratio;
        EXPECT_NEAR(canvas->PenWidth(), 8.64f, 1e-4);
        EXPECT_NEAR(canvas->EraserSize(), 29.376f, 1e-3);  // 3.4 W beats 0.022 H
    }
    settings.penRatio = 0.0001f;
    EXPECT_FLOAT_EQ(canvas->PenWidth(), 1);
    EXPECT_NEAR(canvas->EraserSize(), 23.76f, 1e-3);  // 0.022 H
    canvas->SetBounds(0, 0, 400, 300);
    EXPECT_FLOAT_EQ(canvas->EraserSize(), 10);  // the floor
}

TEST_F(CanvasTest, PointsCloserThanOneAndAHalfPixelsAreDropped) {
    canvas->SetMode(InkMode::Pen);
    Down(100, 100);
    Move(101, 100);  // sum 1
    EXPECT_EQ(StrokeAt(0).Points().size(), 1u);
    Move(101, 101);  // sum 2
    EXPECT_EQ(StrokeAt(0).Points().size(), 2u);
    Move(102, 101);  // 1 from the last accepted point
    Move(100, 100);  // back to the start: 1 + 1 from (101, 101)
    ASSERT_EQ(StrokeAt(0).Points().size(), 3u);
    EXPECT_FLOAT_EQ(StrokeAt(0).Points()[2].x, 100);
    EXPECT_FLOAT_EQ(StrokeAt(0).Points()[2].y, 100);
    Move(-5, 100);  // captured moves beyond the left edge keep their sign
    EXPECT_FLOAT_EQ(StrokeAt(0).Points().back().x, -5);
    Up(-5, 100);
    Move(200, 200);  // no button: nothing to draw into
    EXPECT_EQ(StrokeAt(0).Points().size(), 4u);
    EXPECT_EQ(StrokeCount(), 1u);
}

TEST_F(CanvasTest, PenRepaintsTheNewDotThenOnlyTheChangedTail) {
    canvas->SetMode(InkMode::Pen);
    int renders = canvas->RenderCount();
    // A dot at W = 2.4 is 2.04 wide; its bounds (96.98 .. 103.02) and a pixel around.
    Down(100, 100);
    EXPECT_EQ(canvas->RenderCount(), ++renders);
    EXPECT_TRUE(SameRect(canvas->LastRenderedArea(), {95, 95, 105, 105}));
    EXPECT_TRUE(MatchesFullRepaint());
    renders = canvas->RenderCount();

    // Two samples 10 px apart, widths 0.746: the old dot's bounds and the new outline,
    // 3 px around.
    Move(110, 100);
    EXPECT_EQ(canvas->RenderCount(), ++renders);
    EXPECT_TRUE(SameRect(canvas->LastRenderedArea(), {93, 93, 113, 107}));
    const InkRect b = StrokeAt(0).Bounds();
    EXPECT_NEAR(b.x, 97.627f, 1e-3);
    EXPECT_NEAR(b.w, 14.746f, 1e-3);

    Move(111, 100);  // dropped: nothing rendered
    EXPECT_EQ(canvas->RenderCount(), renders);
    // A long stroke: each new point repaints its tail, not the whole stroke.
    for (int px = 112; px <= 380; px += 4)
        Move(px, 100 + (px / 4) % 7);
    EXPECT_EQ(StrokeAt(0).Points().size(), 70u);
    const RECT tail = canvas->LastRenderedArea();
    EXPECT_GT(tail.left, 330);
    EXPECT_LE(tail.right - tail.left, 40);
    EXPECT_TRUE(MatchesFullRepaint());
    renders = canvas->RenderCount();
    Up(380, 100);  // the last point already shows the stroke
    EXPECT_EQ(canvas->RenderCount(), renders);
    EXPECT_TRUE(MatchesFullRepaint());
}

TEST_F(CanvasTest, EraserRepaintsItsOutlineSquares) {
    // H = 300: W = 2.4, E = 10, half extents 7.8 x 5.2; the outline's rectangle and 4 px
    // for its 2 px border.
    canvas->SetMode(InkMode::Eraser);
    const int renders = canvas->RenderCount();
    Down(200, 150);
    EXPECT_TRUE(SameRect(canvas->LastRenderedArea(), {188, 140, 212, 160}));
    EXPECT_TRUE(canvas->EraserVisible());
    EXPECT_EQ(pointerDowns, 1);
    Move(210, 150);  // union of the old and the new square
    EXPECT_TRUE(SameRect(canvas->LastRenderedArea(), {188, 140, 222, 160}));
    Move(205, 140);
    EXPECT_TRUE(SameRect(canvas->LastRenderedArea(), {193, 130, 222, 160}));
    Up(205, 140);
    EXPECT_TRUE(SameRect(canvas->LastRenderedArea(), {193, 130, 217, 150}));
    EXPECT_FALSE(canvas->EraserVisible());
    EXPECT_EQ(canvas->RenderCount(), renders + 4);
    EXPECT_TRUE(MatchesFullRepaint());
    Down(3, 3);  // clipped to the window
    EXPECT_TRUE(SameRect(canvas->LastRenderedArea(), {0, 0, 15, 13}));
    EXPECT_TRUE(MatchesFullRepaint());
}

TEST_F(CanvasTest, EraserOutlineFollowsTheHoverAndHidesOnLeave) {
    canvas->SetMode(InkMode::Eraser);
    EXPECT_FALSE(canvas->EraserVisible());
    Hover(120, 80);
    EXPECT_TRUE(canvas->EraserVisible());
    EXPECT_FLOAT_EQ(canvas->EraserPosition().x, 120);
    // Only the outline's rectangle (half extents 7.8 x 5.2, 4 px for the border).
    EXPECT_TRUE(SameRect(canvas->LastRenderedArea(), {108, 70, 132, 90}));
    EXPECT_GT(Pixel(120, 80) >> 24, 0x30u);  // translucent white fill
    Hover(300, 200);
    EXPECT_FLOAT_EQ(canvas->EraserPosition().x, 300);
    EXPECT_TRUE(SameRect(canvas->LastRenderedArea(), {108, 70, 312, 210}));  // old and new
    EXPECT_EQ(Pixel(120, 80), kClear);
    EXPECT_GT(Pixel(300, 200) >> 24, 0x30u);
    EXPECT_EQ(document.Strokes(PositionPage(1)),
              nullptr);  // hovering erases nothing, draws nothing
    EXPECT_TRUE(MatchesFullRepaint());

    ::SendMessageW(canvas->Hwnd(), WM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(canvas->EraserVisible());
    EXPECT_TRUE(SameRect(canvas->LastRenderedArea(), {288, 190, 312, 210}));
    EXPECT_EQ(Pixel(300, 200), kClear);
    EXPECT_TRUE(MatchesFullRepaint());

    // While a finger erases, the mouse leaving does not hide the outline.
    Touch({{3, TOUCHEVENTF_DOWN, 150, 150}});
    ::SendMessageW(canvas->Hwnd(), WM_MOUSELEAVE, 0, 0);
    EXPECT_TRUE(canvas->EraserVisible());
    Touch({{3, TOUCHEVENTF_UP, 150, 150}});
    EXPECT_FALSE(canvas->EraserVisible());
}

TEST_F(CanvasTest, EraserCutsStrokesAfterTravellingFarEnough) {
    settings.penRatio = 0.05f;  // W = 15, E = 51: half extents 39.78 x 26.52, step 9.28
    canvas->SetMode(InkMode::Pen);
    Down(145, 20);
    for (int py = 24; py <= 280; py += 4)
        Move(145, py);
    Up(145, 280);
    ASSERT_EQ(StrokeCount(), 1u);
    const size_t points = StrokeAt(0).Points().size();

    canvas->SetMode(InkMode::Eraser);
    Down(100, 100);  // 45 px away: nothing covered
    EXPECT_EQ(StrokeCount(), 1u);
    EXPECT_EQ(StrokeAt(0).Points().size(), points);
    Move(108, 100);  // would cover x = 145, but has moved only 8 px
    EXPECT_EQ(StrokeCount(), 1u);
    Move(110, 100);  // 10 px from the last step: cuts y 73.48 .. 126.52
    ASSERT_EQ(StrokeCount(), 2u);
    EXPECT_FLOAT_EQ(StrokeAt(0).Points().back().y, 72);
    EXPECT_FLOAT_EQ(StrokeAt(1).Points().front().y, 128);
    EXPECT_TRUE(StrokeAt(0).TaperStart());
    EXPECT_FALSE(StrokeAt(0).TaperEnd());
    EXPECT_FALSE(StrokeAt(1).TaperStart());
    EXPECT_TRUE(StrokeAt(1).TaperEnd());
    Up(110, 100);

    // The first step of every gesture erases, however close to the last one.
    // One finger stays down (covering nothing) while a second one lands 8 px away.
    Touch({{4, TOUCHEVENTF_DOWN, 100, 200}});
    EXPECT_EQ(StrokeCount(), 2u);
    Touch({{5, TOUCHEVENTF_DOWN, 108, 200}});
    EXPECT_EQ(StrokeCount(), 3u);
    Touch({{5, TOUCHEVENTF_UP, 108, 200}});
    EXPECT_TRUE(canvas->EraserVisible());  // the first finger still erases
    Touch({{4, TOUCHEVENTF_UP, 100, 200}});
    EXPECT_FALSE(canvas->EraserVisible());
}

TEST_F(CanvasTest, ModeChangeEndsEveryStrokeInProgress) {
    canvas->SetMode(InkMode::Pen);
    Down(100, 100);
    Move(110, 100);
    Touch({{7, TOUCHEVENTF_DOWN, 200, 200}});
    canvas->SetMode(InkMode::Pen);  // the same mode ends strokes all the same
    EXPECT_FALSE(canvas->HasPointer(kMousePointer));
    EXPECT_FALSE(canvas->HasPointer(TouchPointer(7)));
    Move(120, 100);
    Touch({{7, TOUCHEVENTF_MOVE, 200, 220}});
    ASSERT_EQ(StrokeCount(), 2u);
    EXPECT_EQ(StrokeAt(0).Points().size(), 2u);
    EXPECT_EQ(StrokeAt(1).Points().size(), 1u);
}

TEST_F(CanvasTest, InkSurvivesModeChanges) {
    settings.penRatio = 0.05f;
    canvas->SetMode(InkMode::Pen);
    Click(100, 100);
    for (InkMode m : {InkMode::None, InkMode::Eraser, InkMode::Pen, InkMode::None}) {
        canvas->SetMode(m);
        EXPECT_EQ(StrokeCount(), 1u);
        EXPECT_EQ(Pixel(100, 100), kDefaultPenColor);
    }
}

TEST_F(CanvasTest, PagesKeepTheirInkInDrawingOrder) {
    settings.penRatio = 0.05f;
    canvas->SetMode(InkMode::Pen);
    Click(100, 100);
    settings.penColor = 0xFF0000FF;
    Click(102, 100);  // on top of the first
    EXPECT_EQ(Pixel(101, 100), 0xFF0000FFu);

    canvas->SetPage(2);
    EXPECT_EQ(canvas->Page(), 2);
    EXPECT_TRUE(SameRect(canvas->LastRenderedArea(), {0, 0, kWidth, kHeight}));
    EXPECT_EQ(Pixel(101, 100), kClear);
    EXPECT_EQ(document.Strokes(PositionPage(2)), nullptr);

    canvas->SetPage(1);
    ASSERT_EQ(StrokeCount(), 2u);
    EXPECT_EQ(StrokeAt(0).Color(), kDefaultPenColor);
    EXPECT_EQ(Pixel(101, 100), 0xFF0000FFu);
    EXPECT_EQ(Pixel(95, 100), kDefaultPenColor);
}

TEST_F(CanvasTest, SetPageEndsStrokesOnlyWhenThePageChanges) {
    canvas->SetMode(InkMode::Pen);
    Down(100, 100);
    canvas->SetPage(1);
    Move(110, 100);
    EXPECT_EQ(StrokeAt(0).Points().size(), 2u);
    canvas->SetPage(2);
    Move(120, 100);
    Down(50, 50);  // the next press draws on page 2
    canvas->SetPage(1);
    EXPECT_EQ(StrokeAt(0).Points().size(), 2u);
    EXPECT_EQ(StrokeCount(2), 1u);
    EXPECT_FALSE(canvas->HasPointer(kMousePointer));
}

TEST_F(CanvasTest, ClearPageDropsEveryReferenceToTheDestroyedStrokes) {
    canvas->SetMode(InkMode::Pen);
    Down(100, 100);
    Touch({{5, TOUCHEVENTF_DOWN, 200, 100}});
    ASSERT_EQ(StrokeCount(), 2u);
    canvas->ClearPage();
    EXPECT_EQ(StrokeCount(), 0u);
    ASSERT_NE(document.Strokes(PositionPage(1)), nullptr);  // the entry stays, empty
    // The pointers stay down but draw into nothing.
    EXPECT_TRUE(canvas->HasPointer(kMousePointer));
    EXPECT_TRUE(canvas->HasPointer(TouchPointer(5)));
    EXPECT_EQ(canvas->ActiveStroke(kMousePointer), nullptr);
    EXPECT_EQ(canvas->ActiveStroke(TouchPointer(5)), nullptr);

    // A new stroke now takes the place of the destroyed ones; the old pointers must not
    // reach it.
    Touch({{6, TOUCHEVENTF_DOWN, 300, 100}});
    Move(110, 120);
    Touch({{5, TOUCHEVENTF_MOVE, 210, 120}});
    ASSERT_EQ(StrokeCount(), 1u);
    EXPECT_EQ(StrokeAt(0).Points().size(), 1u);
    EXPECT_EQ(canvas->ActiveStroke(TouchPointer(6)), &StrokeAt(0));

    // Lifted and put down again, the finger draws once more.
    Touch({{5, TOUCHEVENTF_UP, 210, 120}});
    Touch({{5, TOUCHEVENTF_DOWN, 210, 150}, {5, TOUCHEVENTF_MOVE, 220, 150}});
    ASSERT_EQ(StrokeCount(), 2u);
    EXPECT_EQ(StrokeAt(1).Points().size(), 2u);
}

TEST_F(CanvasTest, ClearPageTouchesOnlyItsPage) {
    canvas->SetMode(InkMode::Pen);
    Click(100, 100);
    canvas->SetPage(3);
    const int renders = canvas->RenderCount();
    canvas->ClearPage();  // never inked: repaints, creates nothing
    EXPECT_EQ(canvas->RenderCount(), renders + 1);
    EXPECT_EQ(document.Strokes(PositionPage(3)), nullptr);
    Click(50, 50);
    EXPECT_EQ(StrokeCount(3), 1u);
    canvas->ClearPage();
    EXPECT_EQ(StrokeCount(3), 0u);
    EXPECT_EQ(StrokeCount(1), 1u);
}

TEST_F(CanvasTest, ClearAllRemovesEveryPageAndEndsPointers) {
    canvas->SetMode(InkMode::Pen);
    Click(100, 100);
    canvas->SetPage(2);
    Down(100, 100);
    canvas->ClearAll();
    EXPECT_EQ(document.Strokes(PositionPage(1)), nullptr);
    EXPECT_EQ(document.Strokes(PositionPage(2)), nullptr);
    EXPECT_FALSE(canvas->HasPointer(kMousePointer));
    EXPECT_EQ(canvas->Page(), 2);
    EXPECT_EQ(Pixel(100, 100), kClear);
}

TEST_F(CanvasTest, TwoFingersDrawTwoStrokesAndTheirMouseEchoIsIgnored) {
    canvas->SetMode(InkMode::Pen);
    Touch({{7, TOUCHEVENTF_DOWN | TOUCHEVENTF_PRIMARY, 100, 100},
           {9, TOUCHEVENTF_DOWN, 200.5f, 100.25f}});
    Touch({{7, TOUCHEVENTF_MOVE, 100, 120}, {9, TOUCHEVENTF_MOVE, 200, 120}});
    Touch({{9, TOUCHEVENTF_MOVE, 200, 140}, {7, TOUCHEVENTF_MOVE, 100, 140}});
    Touch({{8, TOUCHEVENTF_MOVE, 50, 50}});  // a contact that never went down
    now += 100;
    Touch({{7, TOUCHEVENTF_UP, 100, 140}, {9, TOUCHEVENTF_UP, 200, 140}});
    // What the system synthesises from the primary finger, up to 399 ms later.
    Down(100, 100);
    now += 200;
    Move(100, 120);
    now += 199;
    Move(100, 140);
    Up(100, 140);

    ASSERT_EQ(StrokeCount(), 2u);
    EXPECT_EQ(pointerDowns, 2);
    for (size_t i = 0; i < 2; ++i)
        ASSERT_EQ(StrokeAt(i).Points().size(), 3u);
    // Contacts land where the finger is: screen position minus the window's.
    EXPECT_FLOAT_EQ(StrokeAt(0).Points()[0].x, 100);
    EXPECT_FLOAT_EQ(StrokeAt(1).Points()[0].x, 200.5f);
    EXPECT_FLOAT_EQ(StrokeAt(1).Points()[0].y, 100.25f);
    EXPECT_FLOAT_EQ(StrokeAt(0).Points()[2].y, 140);
    EXPECT_FLOAT_EQ(StrokeAt(1).Points()[2].y, 140);
    EXPECT_FALSE(canvas->HasPointer(TouchPointer(7)));
    EXPECT_FALSE(canvas->HasPointer(TouchPointer(9)));
    EXPECT_FALSE(canvas->HasPointer(kMousePointer));

    // Once the touch is 400 ms old the mouse draws again.
    now += 1;
    Click(300, 200);
    EXPECT_EQ(StrokeCount(), 3u);
    EXPECT_TRUE(MatchesFullRepaint());
}

// A contact whose up event never arrives: once no touch frame has carried it for 1 s,
// the next frame or press ends it, and the strokes drawn after it are not held back.
TEST_F(CanvasTest, ContactMissingFromTouchFramesForASecondIsEnded) {
    const struct {
        const char* what;
        uint64_t gap;
        bool byMouse;
        bool ended;
    } cases[] = {
        {"another finger's frame after 999 ms", 999, false, false},
        {"another finger's frame after 1 s", 1000, false, true},
        {"a mouse press after 1 s", 1000, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        canvas->ClearAll();
        canvas->SetMode(InkMode::Pen);
        Touch({{3, TOUCHEVENTF_DOWN, 100, 100}});
        Touch({{3, TOUCHEVENTF_MOVE, 100, 130}});  // ... and its up is lost
        now += c.gap;
        if (c.byMouse) {
            Click(300, 200);
        } else {
            Touch({{4, TOUCHEVENTF_DOWN, 200, 100}});
            Touch({{4, TOUCHEVENTF_MOVE, 200, 130}});
            Touch({{4, TOUCHEVENTF_UP, 200, 130}});
        }
        EXPECT_EQ(canvas->HasPointer(TouchPointer(3)), !c.ended);
        EXPECT_EQ(StrokeCount(), 2u);
        EXPECT_EQ(StrokeAt(0).Points().size(), 2u);
        EXPECT_TRUE(MatchesFullRepaint());
        now += kSecond;
    }
}

TEST_F(CanvasTest, OneRenderPerTouchMessage) {
    canvas->SetMode(InkMode::Pen);
    int renders = canvas->RenderCount();
    Touch({{1, TOUCHEVENTF_DOWN, 100, 100}, {2, TOUCHEVENTF_DOWN, 200, 100}});
    EXPECT_EQ(canvas->RenderCount(), ++renders);
    Touch({{1, TOUCHEVENTF_MOVE, 100, 120},
           {2, TOUCHEVENTF_MOVE, 200, 120},
           {1, TOUCHEVENTF_MOVE, 100, 140},
           {2, TOUCHEVENTF_MOVE, 200, 140}});
    EXPECT_EQ(canvas->RenderCount(), ++renders);
    EXPECT_EQ(StrokeAt(0).Points().size(), 3u);
    EXPECT_EQ(StrokeAt(1).Points().size(), 3u);
    EXPECT_TRUE(MatchesFullRepaint());
    renders = canvas->RenderCount();
    Touch({{1, TOUCHEVENTF_UP, 100, 140}, {2, TOUCHEVENTF_UP, 200, 140}});
    EXPECT_EQ(canvas->RenderCount(), renders);  // nothing to show changed
}

TEST_F(CanvasTest, TouchInNoneModeDrawsNothing) {
    Touch({{1, TOUCHEVENTF_DOWN, 100, 100}, {1, TOUCHEVENTF_MOVE, 120, 100}});
    EXPECT_EQ(document.Strokes(PositionPage(1)), nullptr);
    EXPECT_FALSE(canvas->HasPointer(TouchPointer(1)));
    EXPECT_EQ(pointerDowns, 0);
}

// --- a button-up that never comes -----------------------------------------------------------

// Alt+Tab, Win+L or another window taking the capture in the middle of a stroke: the
// canvas never sees the button-up. Wine has no session lock or task switcher to take
// the capture, so another window of the test takes it, or the canvas sees a move
// without the button.
struct LostButtonCase {
    const char* what;
    void (*lose)(HWND canvas, HWND other);
};

const LostButtonCase kLostButtonCases[] = {
    {"another window takes the capture", [](HWND, HWND other) { ::SetCapture(other); }},
    {"the capture is released elsewhere", [](HWND, HWND) { ::ReleaseCapture(); }},
    {"a move arrives without the button",
     [](HWND canvas, HWND) { ::SendMessageW(canvas, WM_MOUSEMOVE, 0, MAKELPARAM(150, 150)); }},
};

TEST_F(CanvasTest, LostButtonUpEndsThePenStroke) {
    UniqueWindow other = OtherWindow();
    ASSERT_TRUE(other);
    for (const LostButtonCase& c : kLostButtonCases) {
        SCOPED_TRACE(c.what);
        canvas->ClearAll();
        canvas->SetMode(InkMode::Pen);
        Down(100, 100);
        Move(120, 100);
        ASSERT_EQ(::GetCapture(), canvas->Hwnd());
        c.lose(canvas->Hwnd(), other.get());
        EXPECT_FALSE(canvas->HasPointer(kMousePointer));
        EXPECT_NE(::GetCapture(), canvas->Hwnd());
        // Hovering afterwards draws nothing.
        Hover(200, 150);
        Hover(240, 180);
        ASSERT_EQ(StrokeCount(), 1u);
        EXPECT_EQ(StrokeAt(0).Points().size(), 2u);
        EXPECT_TRUE(MatchesFullRepaint());
        ::ReleaseCapture();
    }
}

TEST_F(CanvasTest, LostButtonUpEndsTheErasingAndHidesTheOutline) {
    UniqueWindow other = OtherWindow();
    ASSERT_TRUE(other);
    for (const LostButtonCase& c : kLostButtonCases) {
        SCOPED_TRACE(c.what);
        canvas->ClearAll();
        canvas->SetMode(InkMode::Pen);
        Down(200, 20);
        for (int py = 30; py <= 280; py += 10)
            Move(200, py);
        Up(200, 280);
        canvas->SetMode(InkMode::Eraser);
        Down(50, 150);  // nothing to erase here
        ASSERT_TRUE(canvas->EraserVisible());
        c.lose(canvas->Hwnd(), other.get());
        EXPECT_FALSE(canvas->HasPointer(kMousePointer));
        // Without the button the outline only follows the mouse: it is shown where the
        // move went, never left behind where the press was.
        const bool moved = canvas->EraserPosition().x != 50;
        EXPECT_EQ(canvas->EraserVisible(), moved);
        EXPECT_TRUE(MatchesFullRepaint());
        // Hovering across the stroke erases nothing.
        Hover(195, 150);
        Hover(205, 160);
        EXPECT_TRUE(canvas->EraserVisible());
        ASSERT_EQ(StrokeCount(), 1u);
        EXPECT_EQ(StrokeAt(0).Points().size(), 27u);
        ::SendMessageW(canvas->Hwnd(), WM_MOUSELEAVE, 0, 0);
        EXPECT_FALSE(canvas->EraserVisible());
        EXPECT_TRUE(MatchesFullRepaint());
        ::ReleaseCapture();
    }
}

// --- what the screen shows ------------------------------------------------------------------

// Each case leaves the screen as a full repaint of the page would paint it.
TEST_F(CanvasTest, ErasingRepaintsAllTheInkItRemoved) {
    canvas->SetMode(InkMode::Pen);
    // A fast stroke: points 60 px apart. Erasing the point at 200 removes the segments
    // to 140 and to 260, far beyond the eraser.
    Down(20, 150);
    for (int px = 80; px <= 380; px += 60)
        Move(px, 150);
    Up(380, 150);
    canvas->SetMode(InkMode::Eraser);
    Down(200, 150);
    Up(200, 150);
    ASSERT_EQ(StrokeCount(), 2u);
    EXPECT_EQ(Pixel(170, 150), kClear);
    EXPECT_TRUE(MatchesFullRepaint());

    // Dragged along, so that steps cut and remove several strokes at once.
    canvas->SetMode(InkMode::Pen);
    for (int row = 0; row < 4; ++row) {
        Down(30, 40 + 30 * row);
        for (int px = 75; px <= 390; px += 45)
            Move(px, 40 + 30 * row + (px % 2) * 6);
        Up(390, 40 + 30 * row);
    }
    canvas->SetMode(InkMode::Eraser);
    Down(120, 30);
    for (int py = 36; py <= 140; py += 6)
        Move(120 + py / 3, py);
    EXPECT_TRUE(MatchesFullRepaint());
    Up(170, 140);
    EXPECT_TRUE(MatchesFullRepaint());
}

TEST_F(CanvasTest, ThickShortStrokeRepaintsWhatItsOldOutlineCovered) {
    // W = 45: from 3 to 4 points the taper grows from one sample to two and the widest
    // sample shrinks from about 41 to 29 px, further than any margin around the new
    // outline reaches.
    settings.penRatio = 0.15f;
    canvas->SetMode(InkMode::Pen);
    Down(100, 150);
    Move(140, 150);
    Move(180, 150);
    EXPECT_TRUE(MatchesFullRepaint());
    Move(220, 150);
    EXPECT_TRUE(MatchesFullRepaint());
    Move(260, 150);
    Up(260, 150);
    EXPECT_TRUE(MatchesFullRepaint());
}

// One input to the canvas.
struct Op {
    enum Kind {
        MouseDown,
        MouseMove,
        MouseUp,
        Hover,
        Leave,
        TouchDown,
        TouchMove,
        TouchUp,
        Mode,
        Page,
        ClearPage,
        ClearAll,
        Colour,
        Ratio
    } kind;
    float x = 0, y = 0;
    uint32_t arg = 0;  // touch id, mode, page, colour, ratio in thousandths
};

class CanvasSequenceTest : public CanvasTest {
  protected:
    void Apply(const Op& op) {
        const int px = static_cast<int>(op.x), py = static_cast<int>(op.y);
        switch (op.kind) {
            case Op::MouseDown:
                now += 1000;  // never taken for a finger's echo
                Down(px, py);
                break;
            case Op::MouseMove:
                now += 1000;
                Move(px, py);
                break;
            case Op::MouseUp:
                Up(px, py);
                break;
            case Op::Hover:
                now += 1000;
                CanvasTest::Hover(px, py);
                break;
            case Op::Leave:
                ::SendMessageW(canvas->Hwnd(), WM_MOUSELEAVE, 0, 0);
                break;
            case Op::TouchDown:
            case Op::TouchMove:
            case Op::TouchUp: {
                const DWORD flag = op.kind == Op::TouchDown   ? TOUCHEVENTF_DOWN
                                   : op.kind == Op::TouchMove ? TOUCHEVENTF_MOVE
                                                              : TOUCHEVENTF_UP;
                Touch({{op.arg, flag, op.x, op.y}});
                break;
            }
            case Op::Mode:
                canvas->SetMode(static_cast<InkMode>(op.arg));
                break;
            case Op::Page:
                canvas->SetPage(static_cast<int>(op.arg));
                break;
            case Op::ClearPage:
                canvas->ClearPage();
                break;
            case Op::ClearAll:
                canvas->ClearAll();
                break;
            case Op::Colour:
                settings.penColor = op.arg;
                break;
            case Op::Ratio:
                settings.penRatio = static_cast<float>(op.arg) / 1000.0f;
                break;
        }
    }
};

struct Sequence {
    const char* what;
    std::vector<Op> ops;
};

constexpr uint32_t kPen = static_cast<uint32_t>(InkMode::Pen);
constexpr uint32_t kEraser = static_cast<uint32_t>(InkMode::Eraser);
constexpr uint32_t kNone = static_cast<uint32_t>(InkMode::None);

// A mouse stroke through the points.
std::vector<Op> MouseStroke(std::initializer_list<InkPoint> points) {
    std::vector<Op> ops;
    for (const InkPoint& p : points)
        ops.push_back({ops.empty() ? Op::MouseDown : Op::MouseMove, p.x, p.y});
    ops.push_back({Op::MouseUp, ops.back().x, ops.back().y});
    return ops;
}

std::vector<Op> Join(std::initializer_list<std::vector<Op>> parts) {
    std::vector<Op> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::vector<Sequence> Sequences() {
    const std::vector<Op> pen = {{Op::Mode, 0, 0, kPen}};
    const std::vector<Op> eraser = {{Op::Mode, 0, 0, kEraser}};
    const std::vector<Op> zigzag =
        MouseStroke({{40, 60}, {90, 200}, {140, 70}, {190, 210}, {240, 80}, {290, 220}});
    const std::vector<Op> across = MouseStroke({{20, 140}, {120, 142}, {220, 138}, {380, 141}});
    std::vector<Sequence> all;
    all.push_back({"a press", Join({pen, {{Op::MouseDown, 100, 100}}})});
    all.push_back({"a press held and released", Join({pen, MouseStroke({{100, 100}})})});
    all.push_back(
        {"a zigzag being drawn", Join({pen, std::vector<Op>(zigzag.begin(), zigzag.end() - 1)})});
    all.push_back({"translucent strokes crossing",
                   Join({pen,
                         {{Op::Colour, 0, 0, 0x80FF2000}},
                         zigzag,
                         {{Op::Colour, 0, 0, 0x6010A0FF}, {Op::Ratio, 0, 0, 40}},
                         across})});
    std::vector<Op> loop = {{Op::Colour, 0, 0, 0x70000000}, {Op::Ratio, 0, 0, 30}};
    for (int i = 0; i <= 60; ++i) {
        const float a = static_cast<float>(i) * 0.25f;
        loop.push_back({i == 0 ? Op::MouseDown : Op::MouseMove, 200 + 70 * std::cos(a),
                        150 + 50 * std::sin(a)});
    }
    all.push_back({"a translucent loop over itself, still drawn", Join({pen, loop})});
    // The later finger lifts first: its stroke must stay above the other one.
    all.push_back(
        {"two fingers, the later one finishes first", Join({pen,
                                                            {{Op::Colour, 0, 0, 0x90FF0000},
                                                             {Op::TouchDown, 100, 50, 1},
                                                             {Op::Colour, 0, 0, 0x9000FF00},
                                                             {Op::TouchDown, 50, 150, 2},
                                                             {Op::TouchMove, 100, 120, 1},
                                                             {Op::TouchMove, 150, 150, 2},
                                                             {Op::TouchMove, 250, 150, 2},
                                                             {Op::TouchUp, 250, 150, 2},
                                                             {Op::TouchMove, 100, 200, 1},
                                                             {Op::TouchMove, 110, 260, 1},
                                                             {Op::Colour, 0, 0, 0x900000FF},
                                                             {Op::TouchDown, 60, 250, 3},
                                                             {Op::TouchMove, 200, 240, 3},
                                                             {Op::TouchUp, 200, 240, 3},
                                                             {Op::TouchUp, 110, 260, 1}}})});
    all.push_back({"erasing across strokes", Join({pen, zigzag, across, eraser,
                                                   MouseStroke({{80, 40},
                                                                {90, 80},
                                                                {100, 120},
                                                                {110, 160},
                                                                {120, 200},
                                                                {250, 140},
                                                                {300, 142}})})});
    all.push_back({"eraser hovering and leaving", Join({pen,
                                                        zigzag,
                                                        eraser,
                                                        {{Op::Hover, 50, 50},
                                                         {Op::Hover, 52, 51},
                                                         {Op::Hover, 300, 250},
                                                         {Op::Hover, 140, 70},
                                                         {Op::Leave},
                                                         {Op::Hover, 5, 5}}})});
    all.push_back({"two fingers erasing", Join({pen,
                                                zigzag,
                                                across,
                                                eraser,
                                                {{Op::TouchDown, 90, 200, 4},
                                                 {Op::TouchDown, 220, 138, 5},
                                                 {Op::TouchMove, 100, 180, 4},
                                                 {Op::TouchMove, 240, 139, 5},
                                                 {Op::TouchUp, 240, 139, 5},
                                                 {Op::TouchMove, 110, 160, 4}}})});
    all.push_back({"pages turned while drawing", Join({pen,
                                                       zigzag,
                                                       {{Op::Page, 0, 0, 2}},
                                                       across,
                                                       {{Op::MouseDown, 10, 10},
                                                        {Op::Page, 0, 0, 1},
                                                        {Op::MouseMove, 30, 30},
                                                        {Op::Page, 0, 0, 2}}})});
    all.push_back({"page cleared while a finger draws", Join({pen,
                                                              zigzag,
                                                              {{Op::TouchDown, 300, 50, 6},
                                                               {Op::TouchMove, 320, 90, 6},
                                                               {Op::ClearPage},
                                                               {Op::TouchMove, 340, 130, 6},
                                                               {Op::MouseDown, 50, 250},
                                                               {Op::MouseMove, 90, 260}}})});
    all.push_back({"mode changed while drawing", Join({pen,
                                                       {{Op::MouseDown, 50, 50},
                                                        {Op::MouseMove, 150, 60},
                                                        {Op::TouchDown, 200, 200, 7},
                                                        {Op::TouchMove, 250, 220, 7},
                                                        {Op::Mode, 0, 0, kNone},
                                                        {Op::Mode, 0, 0, kPen},
                                                        {Op::TouchMove, 300, 240, 7},
                                                        {Op::MouseMove, 200, 80}}})});
    all.push_back({"strokes leaving the window",
                   Join({pen, MouseStroke({{380, 20}, {420, -30}, {450, 10}, {390, 40}}),
                         MouseStroke({{5, 290}, {-40, 320}, {20, 310}})})});
    all.push_back({"everything cleared", Join({pen,
                                               zigzag,
                                               {{Op::Page, 0, 0, 3}},
                                               across,
                                               {{Op::ClearAll}},
                                               MouseStroke({{60, 60}, {70, 90}})})});
    return all;
}

TEST_F(CanvasSequenceTest, ScreenEqualsAFullRepaintAfterEachSequence) {
    for (const Sequence& sequence : Sequences()) {
        SCOPED_TRACE(sequence.what);
        // Once looked at only at the end, once after every input.
        for (bool everyStep : {false, true}) {
            canvas->ClearAll();
            canvas->SetMode(InkMode::None);
            settings.penColor = kDefaultPenColor;
            settings.penRatio = 0;
            for (size_t i = 0; i < sequence.ops.size(); ++i) {
                Apply(sequence.ops[i]);
                if (everyStep) {
                    ASSERT_TRUE(MatchesFullRepaint()) << "after input " << i;
                }
            }
            EXPECT_TRUE(MatchesFullRepaint());
        }
    }
}

TEST_F(CanvasSequenceTest, ScreenEqualsAFullRepaintAfterRandomInput) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        canvas->ClearAll();
        uint32_t state = seed;
        auto next = [&state](uint32_t range) {
            state = state * 1103515245u + 12345u;
            return ((state >> 8) & 0xFFFFu) % range;
        };
        auto coordinate = [&next](int extent) {
            return static_cast<float>(static_cast<int>(next(extent + 80)) - 40);
        };
        std::vector<Op> ops;
        for (int i = 0; i < 260; ++i) {
            const uint32_t roll = next(100);
            const float px = coordinate(kWidth), py = coordinate(kHeight);
            if (roll < 30)
                ops.push_back({Op::MouseMove, px, py});
            else if (roll < 40)
                ops.push_back({Op::MouseDown, px, py});
            else if (roll < 46)
                ops.push_back({Op::MouseUp, px, py});
            else if (roll < 52)
                ops.push_back({Op::Hover, px, py});
            else if (roll < 68)
                ops.push_back({Op::TouchMove, px, py, 1 + next(3)});
            else if (roll < 74)
                ops.push_back({Op::TouchDown, px, py, 1 + next(3)});
            else if (roll < 78)
                ops.push_back({Op::TouchUp, px, py, 1 + next(3)});
            else if (roll < 86)
                ops.push_back({Op::Mode, 0, 0, next(10) < 6 ? kPen : (next(2) ? kEraser : kNone)});
            else if (roll < 89)
                ops.push_back({Op::Page, 0, 0, 1 + next(3)});
            else if (roll < 90)
                ops.push_back({Op::ClearPage});
            else if (roll < 91)
                ops.push_back({Op::Leave});
            else if (roll < 96)
                ops.push_back({Op::Colour, 0, 0, (0x50 + next(0xB0)) << 24 | next(0x1000000)});
            else
                ops.push_back({Op::Ratio, 0, 0, 4 + next(80)});
        }
        for (size_t i = 0; i < ops.size(); ++i) {
            Apply(ops[i]);
            if (i % 65 == 64) {
                ASSERT_TRUE(MatchesFullRepaint()) << "after input " << i;
            }
        }
        EXPECT_TRUE(MatchesFullRepaint());
    }
}

TEST_F(CanvasTest, ErasingLeavesUntouchedStrokesAsTheyWere) {
    canvas->SetMode(InkMode::Pen);
    const uint32_t colors[] = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004};
    settings.penColor = colors[0];
    Click(50, 250);  // far away
    settings.penColor = colors[1];
    Down(20, 100);  // cut in two
    for (int px = 30; px <= 380; px += 10)
        Move(px, 100);
    Up(380, 100);
    settings.penColor = colors[2];
    Click(300, 250);  // far away
    settings.penColor = colors[3];
    Down(196, 98);  // wholly covered
    Move(200, 102);
    Up(200, 102);
    const std::vector<uint64_t> serials = {document.Strokes(PositionPage(1))->at(0).serial,
                                           document.Strokes(PositionPage(1))->at(2).serial};

    canvas->SetMode(InkMode::Eraser);
    Down(200, 100);
    Up(200, 100);
    std::vector<uint32_t> order;
    for (const auto& entry : *document.Strokes(PositionPage(1)))
        order.push_back(entry.stroke.Color());
    EXPECT_EQ(order, (std::vector<uint32_t>{colors[0], colors[1], colors[1], colors[2]}));
    // The untouched strokes are the very same ones, moved along: not copies, which
    // would wait to be rebuilt.
    EXPECT_EQ(document.Strokes(PositionPage(1))->at(0).serial, serials[0]);
    EXPECT_EQ(document.Strokes(PositionPage(1))->at(3).serial, serials[1]);
    EXPECT_FALSE(StrokeAt(0).IsDirty());
    EXPECT_FALSE(StrokeAt(3).IsDirty());
    EXPECT_TRUE(MatchesFullRepaint());
}

// Undo and redo, the pen kinds and the two-finger tap on a real canvas window.
class CanvasHistoryTest : public CanvasTest {
  protected:
    void SetUp() override {
        CanvasTest::SetUp();
        canvas->onUndoStateChanged = [this] { ++undoStateChanges; };
    }
    // A mouse stroke through the points.
    void Stroke(std::initializer_list<POINT> points) {
        const POINT* p = points.begin();
        Down(p->x, p->y);
        for (++p; p != points.end(); ++p)
            Move(p->x, p->y);
        Up((points.end() - 1)->x, (points.end() - 1)->y);
    }
    void Scribble(int y) { Stroke({{40, y}, {120, y + 30}, {200, y}, {280, y + 30}, {360, y}}); }
    std::vector<uint64_t> Serials(int page = 1) const {
        std::vector<uint64_t> serials;
        if (const StrokeList* list = document.Strokes(PositionPage(page))) {
            for (const auto& e : *list)
                serials.push_back(e.serial);
        }
        return serials;
    }
    uint32_t Alpha(int px, int py) const { return Pixel(px, py) >> 24; }

    int undoStateChanges = 0;
};

TEST_F(CanvasHistoryTest, UndoTakesAStrokeBackPixelForPixelAndRedoBringsItAgain) {
    canvas->SetMode(InkMode::Pen);
    EXPECT_FALSE(canvas->CanUndo());
    EXPECT_FALSE(canvas->Undo());
    Scribble(60);
    const std::vector<uint32_t> one = Surface();
    const auto serials = Serials();
    Stroke({{200, 20}, {200, 150}, {210, 280}});  // across the first
    const std::vector<uint32_t> two = Surface();
    EXPECT_TRUE(canvas->CanUndo());
    EXPECT_FALSE(canvas->CanRedo());

    ASSERT_TRUE(canvas->Undo());
    EXPECT_EQ(Serials(), serials);
    EXPECT_TRUE(Surface() == one) << "the page is not as it was before the stroke";
    EXPECT_TRUE(canvas->CanRedo());
    ASSERT_TRUE(canvas->Redo());
    EXPECT_TRUE(Surface() == two);
    EXPECT_FALSE(canvas->CanRedo());
    ASSERT_TRUE(canvas->Undo());
    ASSERT_TRUE(canvas->Undo());
    EXPECT_EQ(StrokeCount(), 0u);
    EXPECT_EQ(Pixel(200, 60), kClear);
    EXPECT_FALSE(canvas->Undo());
    EXPECT_GE(undoStateChanges, 6);

    // A new stroke drops what could be redone.
    Click(300, 200);
    EXPECT_FALSE(canvas->CanRedo());
    EXPECT_TRUE(MatchesFullRepaint());
}

TEST_F(CanvasHistoryTest, OneEraserDragIsOneStep) {
    canvas->SetMode(InkMode::Pen);
    Scribble(60);
    Scribble(150);
    Scribble(240);
    const std::vector<uint32_t> before = Surface();
    const auto serials = Serials();
    canvas->SetMode(InkMode::Eraser);
    Down(200, 20);
    for (int py = 30; py <= 200; py += 5)
        Move(200, py);
    Up(200, 200);
    const std::vector<uint32_t> after = Surface();
    ASSERT_GT(StrokeCount(), 3u) << "the drag cut the first two strokes";

    ASSERT_TRUE(canvas->Undo());
    EXPECT_EQ(Serials(), serials);
    EXPECT_TRUE(Surface() == before);
    ASSERT_TRUE(canvas->Redo());
    EXPECT_TRUE(Surface() == after);
    ASSERT_TRUE(canvas->Undo());
    ASSERT_TRUE(canvas->Undo());  // the third scribble
    EXPECT_EQ(StrokeCount(), 2u);
    EXPECT_TRUE(MatchesFullRepaint());
}

TEST_F(CanvasHistoryTest, AClearedPageComesBackAndEachPageKeepsItsHistory) {
    canvas->SetMode(InkMode::Pen);
    Scribble(60);
    Scribble(150);
    const std::vector<uint32_t> inked = Surface();
    canvas->ClearPage();
    EXPECT_EQ(Pixel(200, 60), kClear);
    canvas->SetPage(2);
    EXPECT_FALSE(canvas->CanUndo()) << "page 2 has nothing to undo";
    Click(100, 100);
    canvas->SetPage(1);
    ASSERT_TRUE(canvas->Undo());
    EXPECT_TRUE(Surface() == inked);
    EXPECT_EQ(StrokeCount(2), 1u);
    canvas->SetPage(2);
    ASSERT_TRUE(canvas->Undo());
    EXPECT_EQ(StrokeCount(2), 0u);
    EXPECT_FALSE(canvas->Undo());

    // A new show clears the history with the ink.
    canvas->ClearAll();
    canvas->SetPage(1);
    EXPECT_FALSE(canvas->CanUndo());
    EXPECT_FALSE(canvas->CanRedo());
}

TEST_F(CanvasHistoryTest, UndoEndsAStrokeInProgress) {
    canvas->SetMode(InkMode::Pen);
    Scribble(60);
    Down(100, 200);
    Move(150, 200);
    ASSERT_TRUE(canvas->Undo());  // the stroke being drawn goes
    EXPECT_FALSE(canvas->HasPointer(kMousePointer));
    Move(200, 200);
    Up(200, 200);
    EXPECT_EQ(StrokeCount(), 1u);
    EXPECT_TRUE(MatchesFullRepaint());
}

TEST_F(CanvasHistoryTest, HighlighterIsAnEvenTintThatDarkensWhereStrokesOverlap) {
    canvas->SetMode(InkMode::Pen);
    settings.penKind = PenKindHighlighter;
    settings.penColor = 0xFF28C76F;
    settings.penRatio = 0.02f;  // W = 6, the marker 18 wide
    // A loop that crosses itself at (200, 100).
    Stroke({{100, 50},
            {150, 75},
            {200, 100},
            {250, 125},
            {300, 150},
            {300, 50},
            {250, 75},
            {200, 100},
            {150, 125},
            {100, 150}});
    ASSERT_EQ(StrokeCount(), 1u);
    EXPECT_EQ(StrokeAt(0).Color(), 0x6628C76Fu);
    EXPECT_FLOAT_EQ(StrokeAt(0).Width(), 18);
    const uint32_t once = Alpha(150, 75);
    EXPECT_NEAR(static_cast<int>(once), 0x66, 2) << "about 40 % opaque";
    EXPECT_EQ(Alpha(200, 100), once) << "a stroke crossing itself stays one tint";
    Stroke({{150, 40}, {150, 75}, {150, 110}});  // a second stroke over the first
    EXPECT_GT(Alpha(150, 75), once + 40) << "strokes over each other darken";
    EXPECT_EQ(StrokeCount(), 2u);
    EXPECT_TRUE(canvas->Undo()) << "highlighter ink is undoable";
    EXPECT_EQ(Alpha(150, 75), once);
    canvas->SetMode(InkMode::Eraser);
    const auto before = Serials();
    Down(150, 75);
    Up(150, 75);
    EXPECT_NE(Serials(), before) << "and erasable";
    EXPECT_EQ(Alpha(150, 75), 1u);
    EXPECT_TRUE(MatchesFullRepaint());
}

TEST_F(CanvasHistoryTest, StraightLineFollowsThePointerAndIsStoredAsTheSegment) {
    canvas->SetMode(InkMode::Pen);
    settings.penKind = PenKindLine;
    Down(50, 50);
    Move(120, 200);
    Move(250, 30);
    ASSERT_NE(canvas->ActiveStroke(kMousePointer), nullptr);
    EXPECT_EQ(canvas->ActiveStroke(kMousePointer)->Points().size(), 2u) << "shown live";
    EXPECT_EQ(Pixel(120, 200), kClear) << "the earlier line is gone";
    Move(330, 240);
    Up(350, 250);  // released beyond the last move: the line ends at the release
    ASSERT_EQ(StrokeCount(), 1u);
    const auto& points = StrokeAt(0).Points();
    ASSERT_GT(points.size(), 50u);
    for (const InkPoint& p : points)
        EXPECT_NEAR(p.y - 50, (p.x - 50) * 200.0f / 300.0f, 0.05f);
    EXPECT_FLOAT_EQ(points.back().x, 350);
    EXPECT_FLOAT_EQ(points.back().y, 250);
    EXPECT_EQ(Pixel(200, 150), kDefaultPenColor) << "the middle of the segment";
    EXPECT_EQ(Pixel(250, 30), kClear);
    EXPECT_TRUE(MatchesFullRepaint());
    // Cut in the middle like any stroke.
    canvas->SetMode(InkMode::Eraser);
    Down(200, 150);
    Up(200, 150);
    EXPECT_EQ(StrokeCount(), 2u);
}

// The figures run from the press (the arrow's tail) to the pointer while they are
// dragged, and are kept as they were shown: points all along their outline, in the
// pen's colour and width, one step of the history, cut by the eraser anywhere.
TEST_F(CanvasHistoryTest, FiguresFollowThePointerAndAreKeptAlongTheirOutline) {
    struct Case {
        const char* name;
        PenKind kind;
        POINT onOutline[2];  // ink there once released at (340, 240)
        POINT clear[2];      // none there
        POINT cut;           // where the eraser cuts it in two
        POINT gone;          // on the figure dragged to (340, 240), away from the one at (250, 200)
    };
    // Pressed at (60, 60): the rectangle and the ellipse's box run to (340, 240),
    // the arrow's head is there. A point 16 units out along one of its barbs, and
    // where that barb would be at the tail.
    const float length = std::hypot(280.0f, 180.0f);
    const float bx = -280 / length, by = -180 / length;
    const float c = std::cos(kArrowBarbAngle), sn = std::sin(kArrowBarbAngle);
    const float ox = 16 * (bx * c - by * sn), oy = 16 * (bx * sn + by * c);
    const POINT barb{std::lround(340 + ox), std::lround(240 + oy)};
    const POINT tailBarb{std::lround(60 - ox), std::lround(60 - oy)};
    const Case cases[] = {
        {"rectangle",
         PenKindRectangle,
         {{200, 60}, {340, 150}},
         {{200, 150}, {100, 100}},
         {340, 150},
         {340, 150}},
        {"ellipse",
         PenKindEllipse,
         {{200, 60}, {60, 150}},
         {{200, 150}, {66, 66}},
         {200, 60},
         {200, 240}},
        {"arrow", PenKindArrow, {{200, 150}, barb}, {tailBarb, {200, 60}}, {200, 150}, barb},
    };
    settings.penRatio = 0.02f;  // W = 6: the arrow's head is 24 long
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        canvas->ClearAll();
        canvas->SetMode(InkMode::Pen);
        settings.penKind = k.kind;
        const float width = canvas->PenWidth();
        Down(60, 60);
        Move(340, 240);
        Move(250, 200);
        const tpt::Stroke* live = canvas->ActiveStroke(kMousePointer);
        ASSERT_NE(live, nullptr);
        EXPECT_EQ(live->Points().size(),
                  StoredFigure(k.kind, {60, 60}, {250, 200}, 0, width).Points().size())
            << "shown as it will be kept";
        EXPECT_EQ(Pixel(k.gone.x, k.gone.y), kClear) << "the earlier figure is gone";
        EXPECT_TRUE(MatchesFullRepaint()) << "while dragged";
        Move(330, 230);
        Up(340, 240);  // released beyond the last move: the figure ends at the release
        ASSERT_EQ(StrokeCount(), 1u);
        const tpt::Stroke& kept = StrokeAt(0);
        const tpt::Stroke expected =
            StoredFigure(k.kind, {60, 60}, {340, 240}, kDefaultPenColor, width);
        ASSERT_EQ(kept.Points().size(), expected.Points().size());
        for (size_t i = 0; i < kept.Points().size(); ++i) {
            EXPECT_FLOAT_EQ(kept.Points()[i].x, expected.Points()[i].x) << i;
            EXPECT_FLOAT_EQ(kept.Points()[i].y, expected.Points()[i].y) << i;
        }
        EXPECT_EQ(kept.Color(), kDefaultPenColor);
        EXPECT_FLOAT_EQ(kept.Width(), width);
        EXPECT_EQ(kept.Profile(), StrokeProfile::Uniform);
        for (POINT p : k.onOutline)
            EXPECT_EQ(Pixel(p.x, p.y), kDefaultPenColor) << p.x << "," << p.y;
        for (POINT p : k.clear)
            EXPECT_EQ(Pixel(p.x, p.y), kClear) << p.x << "," << p.y;
        EXPECT_TRUE(MatchesFullRepaint());

        canvas->SetMode(InkMode::Eraser);
        Down(k.cut.x, k.cut.y);
        Up(k.cut.x, k.cut.y);
        EXPECT_EQ(StrokeCount(), 2u) << "cut where the eraser was";
        EXPECT_EQ(Pixel(k.cut.x, k.cut.y), kClear);
        ASSERT_TRUE(canvas->Undo());
        ASSERT_TRUE(canvas->Undo());
        EXPECT_EQ(StrokeCount(), 0u) << "the figure goes back in one step";
        EXPECT_FALSE(canvas->CanUndo());
    }
}

// The smart pen: a stroke held still at its end for half a second becomes the
// figure it is close to, at once, while the pointer is still down; undo gives the
// stroke as drawn back. The timer goes through its message, on the test's clock.
class SmartPenTest : public CanvasHistoryTest {
  protected:
    void SetUp() override {
        CanvasHistoryTest::SetUp();
        settings.penKind = PenKindSmart;
        canvas->SetMode(InkMode::Pen);
    }
    void Timer() { ::SendMessageW(canvas->Hwnd(), WM_TIMER, Canvas::kSmartPenTimerId, 0); }
    // A wobbly circle round (200, 150) of radius 100: five bulges 8 px out and in,
    // from the right round once and a little on.
    std::vector<POINT> Circle() const {
        std::vector<POINT> points;
        for (int i = 0; i <= 76; ++i) {
            const double a = i * 2 * 3.14159265358979 / 72;
            const double r = 100 + 8 * std::sin(5 * a);
            points.push_back(POINT{static_cast<LONG>(std::lround(200 + r * std::cos(a))),
                                   static_cast<LONG>(std::lround(150 + r * std::sin(a)))});
        }
        return points;
    }
    void Draw(const std::vector<POINT>& points) {
        Down(points[0].x, points[0].y);
        for (size_t i = 1; i < points.size(); ++i) {
            now += 10;
            Move(points[i].x, points[i].y);
        }
    }
};

TEST_F(SmartPenTest, AStrokeHeldStillBecomesItsFigureAndUndoGivesTheStrokeBack) {
    const std::vector<POINT> circle = Circle();
    Draw(circle);
    ASSERT_EQ(StrokeCount(), 1u);
    const std::vector<InkPoint> drawn = StrokeAt(0).Points();
    now += Canvas::kSmartPenHoldMs - 1;
    Timer();
    EXPECT_EQ(StrokeAt(0).Points().size(), drawn.size()) << "not held long enough yet";
    EXPECT_EQ(StrokeAt(0).Profile(), StrokeProfile::Brush);
    Move(circle.back().x + 2, circle.back().y + 1);  // a tremor is still
    const std::vector<InkPoint> held = StrokeAt(0).Points();
    EXPECT_EQ(held.size(), drawn.size() + 1);
    now += 1;
    Timer();

    // An ellipse round the circle: its points on an ellipse (the one they give
    // again), the bulges gone.
    ASSERT_EQ(StrokeCount(), 1u);
    const tpt::Stroke& figure = StrokeAt(0);
    EXPECT_EQ(figure.Profile(), StrokeProfile::Uniform);
    EXPECT_EQ(figure.Color(), kDefaultPenColor);
    EXPECT_FLOAT_EQ(figure.Width(), canvas->PenWidth());
    const std::optional<RecognisedShape> shape = RecogniseShape(figure.Points());
    ASSERT_TRUE(shape);
    ASSERT_EQ(shape->kind, ShapeKind::Ellipse);
    const EllipseShape& e = shape->ellipse;
    EXPECT_NEAR(e.rx, 100, 5);
    EXPECT_NEAR(e.ry, 100, 5);
    EXPECT_NEAR(e.centre.x, 200, 3);
    EXPECT_NEAR(e.centre.y, 150, 3);
    for (const InkPoint& p : figure.Points()) {
        const float dx = p.x - e.centre.x, dy = p.y - e.centre.y;
        const float u = (dx * std::cos(e.angle) + dy * std::sin(e.angle)) / e.rx;
        const float v = (-dx * std::sin(e.angle) + dy * std::cos(e.angle)) / e.ry;
        EXPECT_NEAR(u * u + v * v, 1, 1e-2f);  // the drawing was 16 % off and on
    }
    const double bulge = 2 * 3.14159265358979 / 20;  // where the drawing was 8 px out
    EXPECT_EQ(Pixel(static_cast<int>(std::lround(200 + 108 * std::cos(bulge))),
                    static_cast<int>(std::lround(150 + 108 * std::sin(bulge)))),
              kClear);
    EXPECT_EQ(Pixel(static_cast<int>(std::lround(figure.Points()[0].x)),
                    static_cast<int>(std::lround(figure.Points()[0].y))),
              kDefaultPenColor);
    EXPECT_TRUE(MatchesFullRepaint());
    // The figure is done: the pointer adds nothing to it, and lifting keeps it.
    Move(50, 50);
    Up(50, 50);
    ASSERT_EQ(StrokeCount(), 1u);
    EXPECT_EQ(StrokeAt(0).Profile(), StrokeProfile::Uniform);

    ASSERT_TRUE(canvas->Undo());
    ASSERT_EQ(StrokeCount(), 1u);
    ASSERT_EQ(StrokeAt(0).Points().size(), held.size());
    for (size_t i = 0; i < held.size(); ++i) {
        EXPECT_FLOAT_EQ(StrokeAt(0).Points()[i].x, held[i].x);
        EXPECT_FLOAT_EQ(StrokeAt(0).Points()[i].y, held[i].y);
    }
    EXPECT_TRUE(MatchesFullRepaint());
    ASSERT_TRUE(canvas->Undo());
    EXPECT_EQ(StrokeCount(), 0u);
    EXPECT_FALSE(canvas->CanUndo());
}

TEST_F(SmartPenTest, WhatIsCloseToNoFigureOrNotHeldStaysAsDrawn) {
    // A scribble held still: it stays, and drawing on from there goes on with it.
    const std::vector<POINT> scribble{{40, 60},   {140, 200}, {90, 40},  {260, 220}, {180, 30},
                                      {330, 180}, {60, 250},  {300, 60}, {120, 130}, {360, 250}};
    Draw(scribble);
    const size_t drawn = StrokeAt(0).Points().size();
    now += 2 * Canvas::kSmartPenHoldMs;
    Timer();
    EXPECT_EQ(StrokeAt(0).Points().size(), drawn);
    EXPECT_EQ(StrokeAt(0).Profile(), StrokeProfile::Brush);
    Move(200, 280);
    EXPECT_EQ(StrokeAt(0).Points().size(), drawn + 1) << "still drawing";
    Up(200, 280);
    EXPECT_EQ(StrokeCount(), 1u);
    EXPECT_TRUE(canvas->Undo());
    EXPECT_FALSE(canvas->CanUndo()) << "one step: the stroke";

    // A circle let go at once stays a drawn circle, the timer coming after it.
    const std::vector<POINT> circle = Circle();
    Draw(circle);
    Up(circle.back().x, circle.back().y);
    now += 2 * Canvas::kSmartPenHoldMs;
    Timer();
    ASSERT_EQ(StrokeCount(), 1u);
    EXPECT_EQ(StrokeAt(0).Profile(), StrokeProfile::Brush);

    // Held and let go before the timer came: straightened all the same.
    canvas->ClearAll();
    Draw(circle);
    now += Canvas::kSmartPenHoldMs;
    Up(circle.back().x, circle.back().y);
    ASSERT_EQ(StrokeCount(), 1u);
    EXPECT_EQ(StrokeAt(0).Profile(), StrokeProfile::Uniform);
    EXPECT_TRUE(MatchesFullRepaint());

    // The pen does not straighten, however long it is held.
    canvas->ClearAll();
    settings.penKind = PenKindPen;
    Draw(circle);
    now += 2 * Canvas::kSmartPenHoldMs;
    Timer();
    Up(circle.back().x, circle.back().y);
    EXPECT_EQ(StrokeAt(0).Profile(), StrokeProfile::Brush);
}

TEST_F(CanvasHistoryTest, LaserTrailFadesAfterASecondAndIsNeverStored) {
    canvas->SetMode(InkMode::Pen);
    settings.penKind = PenKindLaser;
    Down(50, 150);
    for (int px = 60; px <= 350; px += 10)
        Move(px, 150);
    EXPECT_NE(Pixel(200, 150), kClear) << "the trail follows the pointer";
    Up(350, 150);
    EXPECT_EQ(document.Strokes(PositionPage(1)), nullptr);
    EXPECT_FALSE(canvas->CanUndo());
    EXPECT_EQ(canvas->LaserTrails(), 1u);
    const uint32_t full = Alpha(200, 150);

    auto frame = [&](uint64_t atMs) {
        now += atMs;
        ::SendMessageW(canvas->Hwnd(), WM_TIMER, Canvas::kLaserTimerId, 0);
    };
    frame(900);
    EXPECT_EQ(Alpha(200, 150), full) << "still shown a second after the release";
    const int before = canvas->RenderCount();
    frame(350);  // 1.25 s: half faded
    EXPECT_EQ(canvas->RenderCount(), before + 1);
    EXPECT_NEAR(static_cast<double>(Alpha(200, 150)), full / 2.0, full / 8.0) << "half way";
    EXPECT_EQ(Pixel(200, 250), kClear);
    frame(300);  // 1.55 s
    EXPECT_EQ(canvas->LaserTrails(), 0u);
    EXPECT_EQ(Pixel(200, 150), kClear);
    EXPECT_TRUE(MatchesFullRepaint());
}

TEST_F(CanvasHistoryTest, TwoFingerTapUndoesOneStepAndLeavesNoInkOfItsOwn) {
    for (InkMode mode : {InkMode::Pen, InkMode::Eraser}) {
        now += 1000;  // the mouse draws again
        canvas->ClearAll();
        canvas->SetMode(InkMode::Pen);
        Scribble(60);
        Scribble(150);
        const std::vector<uint32_t> first = Surface();
        Scribble(240);
        canvas->SetMode(mode);
        now += 1000;
        // The fingers land on ink in both modes: the dots or cuts they make go too.
        Touch({{1, TOUCHEVENTF_DOWN, 120, 90}, {2, TOUCHEVENTF_DOWN, 200, 240}});
        now += 40;
        Touch({{1, TOUCHEVENTF_MOVE, 123, 91}});
        now += 60;
        Touch({{1, TOUCHEVENTF_UP, 123, 91}});
        now += 20;
        Touch({{2, TOUCHEVENTF_UP, 200, 240}});
        EXPECT_EQ(StrokeCount(), 2u) << static_cast<int>(mode);
        EXPECT_TRUE(Surface() == first) << static_cast<int>(mode);
        EXPECT_TRUE(canvas->CanRedo());
        EXPECT_TRUE(canvas->Redo());
        EXPECT_EQ(StrokeCount(), 3u);
    }
    // Two fingers that draw are no tap.
    canvas->SetMode(InkMode::Pen);
    now += 1000;
    Touch({{1, TOUCHEVENTF_DOWN, 100, 100}, {2, TOUCHEVENTF_DOWN, 200, 100}});
    Touch({{1, TOUCHEVENTF_MOVE, 100, 160}, {2, TOUCHEVENTF_MOVE, 200, 160}});
    now += 80;
    Touch({{1, TOUCHEVENTF_UP, 100, 160}, {2, TOUCHEVENTF_UP, 200, 160}});
    EXPECT_EQ(StrokeCount(), 5u);
}

class TwoFingerTapTest : public CanvasHistoryTest {
  protected:
    // Two fingers down together on blank canvas and up again at once.
    void Tap() {
        now += 1000;
        Touch({{7, TOUCHEVENTF_DOWN, 420, 60}, {8, TOUCHEVENTF_DOWN, 500, 60}});
        now += 60;
        Touch({{7, TOUCHEVENTF_UP, 420, 60}, {8, TOUCHEVENTF_UP, 500, 60}});
    }
};

// Each tap's own dots are steps that drop the redo list; taking them back
// must give it back, or two taps leave one step that can never be redone.
TEST_F(TwoFingerTapTest, TapsAfterEachOtherCanAllBeRedone) {
    canvas->SetMode(InkMode::Pen);
    Scribble(60);
    Scribble(150);
    Scribble(240);
    const std::vector<uint32_t> all = Surface();
    Tap();
    Tap();
    EXPECT_EQ(StrokeCount(), 1u);
    ASSERT_TRUE(canvas->Redo());
    ASSERT_TRUE(canvas->Redo()) << "the first tap's step can no longer be redone";
    EXPECT_FALSE(canvas->CanRedo());
    EXPECT_EQ(StrokeCount(), 3u);
    EXPECT_TRUE(Surface() == all);
    // After the 撤销 button as well.
    ASSERT_TRUE(canvas->Undo());
    Tap();
    EXPECT_TRUE(canvas->Redo());
    EXPECT_TRUE(canvas->Redo());
    EXPECT_TRUE(Surface() == all);
}

// A finger whose lift was lost (the tool changed under it, the frames stopped)
// must not keep later taps from being seen.
TEST_F(TwoFingerTapTest, ALostFingerDoesNotStopLaterTaps) {
    const struct {
        const char* what;
        bool modeChange;
    } cases[] = {{"missing from the frames", false}, {"the tool changed under it", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        canvas->ClearAll();
        canvas->SetMode(InkMode::Pen);
        Scribble(60);
        Scribble(150);
        now += 1000;
        Touch({{3, TOUCHEVENTF_DOWN, 100, 300}});  // its up never comes
        if (c.modeChange) {
            canvas->SetMode(InkMode::None);
            canvas->SetMode(InkMode::Pen);
        }
        now += 2 * kSecond;
        const size_t before = StrokeCount();
        Tap();
        EXPECT_EQ(StrokeCount(), before - 1) << "the tap undid nothing";
    }
}

// Fingers that went down on one slide and lift on another (the page turned
// meanwhile) are no tap: the new slide's steps are not the tap's to take back.
TEST_F(TwoFingerTapTest, ATapAcrossAPageChangeChangesNothing) {
    canvas->SetMode(InkMode::Pen);
    Scribble(60);
    canvas->SetPage(2);
    Scribble(60);
    Scribble(150);
    canvas->SetPage(1);
    now += 1000;
    Touch({{7, TOUCHEVENTF_DOWN, 420, 60}, {8, TOUCHEVENTF_DOWN, 500, 60}});
    canvas->SetPage(2);
    now += 60;
    Touch({{7, TOUCHEVENTF_UP, 420, 60}, {8, TOUCHEVENTF_UP, 500, 60}});
    EXPECT_EQ(document.Strokes(PositionPage(2))->size(), 2u);
    EXPECT_FALSE(canvas->CanRedo()) << "a step of the new slide was undone";
    EXPECT_EQ(document.Strokes(PositionPage(1))->size(), 3u)
        << "the fingers' dots stay where they drew";
}

// A straight line ended by anything but its own release (the tool or the page
// changing, 撤销) is kept as a release keeps it: with points all along.
TEST_F(CanvasHistoryTest, AStraightLineEndedFromOutsideIsKeptWithItsPoints) {
    canvas->SetMode(InkMode::Pen);
    settings.penKind = PenKindLine;
    Down(50, 50);
    Move(350, 250);
    canvas->SetMode(InkMode::Eraser);
    ASSERT_EQ(StrokeCount(), 1u);
    EXPECT_GT(StrokeAt(0).Points().size(), 50u);
    EXPECT_TRUE(MatchesFullRepaint());
    Up(350, 250);
    // The eraser cuts it in the middle.
    Down(200, 150);
    Up(200, 150);
    EXPECT_EQ(StrokeCount(), 2u);
}

// The pen through pointer messages. Wine has no pen and no pointer messages: the
// records are made as GetPointerPenInfo fills them and fed to the entry point the
// messages use, through the same decoder.
class CanvasPenTest : public CanvasTest {
  protected:
    static constexpr POINTER_FLAGS kTouching =
        POINTER_FLAG_INRANGE | POINTER_FLAG_INCONTACT | POINTER_FLAG_FIRSTBUTTON;

    // One pen record at canvas point (x, y); pressure 0..1024.
    void Pen(POINTER_FLAGS flags, float x, float y, UINT32 pressure, PEN_FLAGS penFlags = 0) {
        POINTER_PEN_INFO info{};
        info.pointerInfo.pointerType = PT_PEN;
        info.pointerInfo.pointerId = 3;
        info.pointerInfo.pointerFlags = flags;
        info.pointerInfo.ptPixelLocation = {static_cast<LONG>(kLeft + x),
                                            static_cast<LONG>(kTop + y)};
        info.penFlags = penFlags;
        info.penMask = PEN_MASK_PRESSURE;
        info.pressure = pressure;
        const PointerSample sample = DecodePen(info);
        canvas->HandlePointerSamples({&sample, 1});
    }
    void PenDown(float x, float y, UINT32 pressure, PEN_FLAGS penFlags = 0) {
        Pen(kTouching | POINTER_FLAG_NEW | POINTER_FLAG_DOWN, x, y, pressure, penFlags);
    }
    void PenMove(float x, float y, UINT32 pressure, PEN_FLAGS penFlags = 0) {
        Pen(kTouching | POINTER_FLAG_UPDATE, x, y, pressure, penFlags);
    }
    void PenUp(float x, float y, PEN_FLAGS penFlags = 0) {
        Pen(POINTER_FLAG_INRANGE | POINTER_FLAG_UP, x, y, 0, penFlags);
    }
    // Rows of the column x that hold ink.
    int InkRows(int x) const {
        int rows = 0;
        for (int y = 0; y < kHeight; ++y)
            rows += (Pixel(x, y) >> 24) > 0x80 ? 1 : 0;
        return rows;
    }
};

TEST_F(CanvasPenTest, APressureStrokeIsThinWhereLightAndWideWherePressed) {
    settings.penRatio = 0.04f;  // 12 px on a 300 px canvas
    canvas->SetMode(InkMode::Pen);
    PenDown(40, 150, 80);
    for (int x = 44; x <= 360; x += 4)
        PenMove(static_cast<float>(x), 150, x < 200 ? 80 : 1024);
    PenUp(360, 150);
    ASSERT_EQ(StrokeCount(), 1u);
    const Stroke& stroke = StrokeAt(0);
    ASSERT_TRUE(stroke.HasPressure());
    ASSERT_EQ(stroke.Pressures().size(), stroke.Points().size());
    const std::vector<float> widths = stroke.ComputeWidths();
    const float w = canvas->PenWidth();
    EXPECT_NEAR(widths[10], PressureWidthFactor(80.0f / 1024) * w, 0.01f);
    EXPECT_NEAR(widths[widths.size() - 10], 1.6f * w, 0.01f);
    // On the screen: a thin line where light, a wide one where pressed.
    const int light = InkRows(100), pressed = InkRows(300);
    EXPECT_GE(light, 2);
    EXPECT_LE(light, 6);
    EXPECT_GE(pressed, 17);
    EXPECT_LE(pressed, 22);
    EXPECT_TRUE(MatchesFullRepaint());
}

TEST_F(CanvasPenTest, APenWithoutPressureKeepsTheSpeedWidths) {
    canvas->SetMode(InkMode::Pen);
    PenDown(40, 150, 0);
    for (int x = 44; x <= 200; x += 4)
        PenMove(static_cast<float>(x), 150, 0);
    PenUp(200, 150);
    ASSERT_EQ(StrokeCount(), 1u);
    EXPECT_FALSE(StrokeAt(0).HasPressure());
    EXPECT_TRUE(StrokeAt(0).TaperStart());
    const Stroke speed(StrokeAt(0).Points(), 0, StrokeAt(0).Width(), true, true);
    EXPECT_EQ(StrokeAt(0).ComputeWidths(), speed.ComputeWidths());
}

// Pointer samples come from devices and drivers the program does not make: a position,
// pressure or contact size that is no device's never reaches the ink.
TEST_F(CanvasPenTest, SamplesThatAreNoDevicesNeverReachTheInk) {
    canvas->SetMode(InkMode::Pen);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const auto sample = [](PointerSource source, PointerAction action, float x, float y,
                           float pressure = 0, float contact = 0) {
        PointerSample s;
        s.id = 3;
        s.source = source;
        s.action = action;
        s.x = static_cast<float>(kLeft) + x;
        s.y = static_cast<float>(kTop) + y;
        s.pressure = pressure;
        s.contactWidth = s.contactHeight = contact;
        return s;
    };
    const PointerSample presses[] = {
        sample(PointerSource::Pen, PointerAction::Down, nan, 100),
        sample(PointerSource::Pen, PointerAction::Down, 100, inf),
        sample(PointerSource::Pen, PointerAction::Down, 1.0e30f, 100),
        sample(PointerSource::Pen, PointerAction::Down, 100, 100, nan),
        sample(PointerSource::Pen, PointerAction::Down, 100, 100, 7.5f),
        sample(PointerSource::Touch, PointerAction::Down, 100, 100, 0, inf),
        sample(PointerSource::Touch, PointerAction::Down, 100, 100, 0, -4),
    };
    for (const PointerSample& press : presses) {
        canvas->HandlePointerSamples({&press, 1});
        const PointerSample lift = sample(press.source, PointerAction::Up, 0, 0);
        canvas->HandlePointerSamples({&lift, 1});
    }
    EXPECT_EQ(StrokeCount(), 0u);

    // A stroke whose samples go astray on the way keeps only the sound ones.
    const PointerSample stroke[] = {
        sample(PointerSource::Pen, PointerAction::Down, 100, 100, 0.5f),
        sample(PointerSource::Pen, PointerAction::Move, nan, nan, 0.5f),
        sample(PointerSource::Pen, PointerAction::Move, -1.0e30f, 100, 0.5f),
        sample(PointerSource::Pen, PointerAction::Move, 150, 100, inf),
        sample(PointerSource::Pen, PointerAction::Move, 200, 100, 0.5f),
        sample(PointerSource::Pen, PointerAction::Up, nan, nan),
    };
    canvas->HandlePointerSamples(stroke);
    ASSERT_EQ(StrokeCount(), 1u);
    ASSERT_EQ(StrokeAt(0).Points().size(), 2u);
    EXPECT_FLOAT_EQ(StrokeAt(0).Points()[1].x, 200);
    const InkRect bounds = StrokeAt(0).Bounds();
    EXPECT_TRUE(std::isfinite(bounds.x) && std::isfinite(bounds.w));
    EXPECT_LT(bounds.w, 120);
    EXPECT_FALSE(canvas->HasPointer(PenPointer(3))) << "the lift came through";
    EXPECT_TRUE(MatchesFullRepaint());
}

TEST_F(CanvasPenTest, TheEraserEndAndTheBarrelEraseWhateverTheToolAndLeaveIt) {
    struct Case {
        const char* what;
        InkMode mode;
        PEN_FLAGS flags;
    };
    const Case cases[] = {
        {"eraser end in pen mode", InkMode::Pen, PEN_FLAG_INVERTED},
        {"eraser end pressed in pen mode", InkMode::Pen, PEN_FLAG_INVERTED | PEN_FLAG_ERASER},
        {"barrel in pen mode", InkMode::Pen, PEN_FLAG_BARREL},
        {"eraser end in eraser mode", InkMode::Eraser, PEN_FLAG_INVERTED},
        {"the pen's tip in eraser mode", InkMode::Eraser, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        document.ClearAll();
        canvas->SetMode(InkMode::Pen);
        Down(50, 150);
        for (int x = 52; x <= 350; x += 2)
            Move(x, 150);
        Up(350, 150);
        ASSERT_EQ(StrokeCount(), 1u);
        canvas->SetMode(c.mode);

        PenDown(200, 140, 600, c.flags);
        EXPECT_TRUE(canvas->Erases(PenPointer(3)));
        EXPECT_TRUE(canvas->EraserVisible());
        for (int y = 142; y <= 170; y += 2)
            PenMove(200, static_cast<float>(y), 600, c.flags);
        PenUp(200, 170, c.flags);
        EXPECT_EQ(StrokeCount(), 2u);  // cut in two, no new ink
        EXPECT_EQ(canvas->Mode(), c.mode);
        EXPECT_FALSE(canvas->EraserVisible());
        EXPECT_FALSE(canvas->HasPointer(PenPointer(3)));
        EXPECT_TRUE(MatchesFullRepaint());

        // The whole drag is one step.
        EXPECT_TRUE(canvas->Undo());
        EXPECT_EQ(StrokeCount(), 1u);
        EXPECT_EQ(StrokeAt(0).Points().size(), 151u);

        // The pen's tip draws again at once in pen mode.
        if (c.mode == InkMode::Pen) {
            PenDown(100, 60, 500);
            PenMove(120, 60, 500);
            PenUp(120, 60);
            EXPECT_EQ(StrokeCount(), 2u);
            EXPECT_FALSE(canvas->EraserVisible());
        }
    }
}

TEST_F(CanvasPenTest, OnePenNeverDrawsTwiceThroughItsMouseEcho) {
    canvas->SetMode(InkMode::Pen);
    PenDown(40, 100, 500);
    PenMove(80, 100, 500);
    PenUp(80, 100);
    ASSERT_EQ(StrokeCount(), 1u);
    // The mouse input the system makes from that pen carries its mark in the extra
    // information, which only real input sets: sent as input, it draws nothing.
    const auto send = [](DWORD flags, int x, int y, ULONG_PTR extra) {
        INPUT input{};
        input.type = INPUT_MOUSE;
        input.mi.dx = (x * 65535) / (::GetSystemMetrics(SM_CXSCREEN) - 1);
        input.mi.dy = (y * 65535) / (::GetSystemMetrics(SM_CYSCREEN) - 1);
        input.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
        input.mi.dwExtraInfo = extra;
        ::SendInput(1, &input, sizeof(input));
    };
    const auto pump = [this](size_t strokes) {
        const ULONGLONG deadline = ::GetTickCount64() + 5000;
        MSG msg;
        while (::GetTickCount64() < deadline) {
            while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
            if (StrokeCount() >= strokes && !canvas->HasPointer(kMousePointer))
                return true;
            ::Sleep(10);
        }
        return false;
    };
    send(MOUSEEVENTF_LEFTDOWN, kLeft + 200, kTop + 200, 0xFF515700);
    send(0, kLeft + 240, kTop + 200, 0xFF515700);
    send(MOUSEEVENTF_LEFTUP, kLeft + 240, kTop + 200, 0xFF515700);
    // A real mouse after it still draws: when its stroke is there, the echo has
    // been handled before it.
    send(MOUSEEVENTF_LEFTDOWN, kLeft + 200, kTop + 250, 0);
    send(0, kLeft + 240, kTop + 250, 0);
    send(MOUSEEVENTF_LEFTUP, kLeft + 240, kTop + 250, 0);
    ASSERT_TRUE(pump(2));
    ASSERT_EQ(StrokeCount(), 2u);
    EXPECT_GE(StrokeAt(1).Points().front().y, 249.0f);
}
// The palm eraser on a canvas as large as a panel's. Wine delivers no WM_TOUCH, so
// the touch records (with their contact areas, as an infrared frame reports them)
// go through HandleTouchInputs, the path WM_TOUCH takes after GetTouchInputInfo.
class CanvasPalmTest : public CanvasTest {
  protected:
    static constexpr int kPanelW = 1600, kPanelH = 900;

    void SetUp() override {
        CanvasTest::SetUp();
        canvas->SetBounds(0, 0, kPanelW, kPanelH);
        palmSide = std::sqrt(canvas->PalmAreaThreshold());
        ASSERT_GT(palmSide, 40.0f);
        ASSERT_LT(palmSide, 300.0f);
    }

    struct Area {
        DWORD id;
        DWORD flags;
        float x, y;  // canvas pixels
        float w, h;  // the contact's extent, pixels
    };
    void Frame(std::initializer_list<Area> contacts) {
        std::vector<TOUCHINPUT> inputs;
        for (const Area& c : contacts) {
            TOUCHINPUT input{};
            input.x = static_cast<LONG>((canvas->X() + c.x) * 100);
            input.y = static_cast<LONG>((canvas->Y() + c.y) * 100);
            input.dwID = c.id;
            input.dwFlags = c.flags;
            input.dwMask = TOUCHINPUTMASKF_CONTACTAREA;
            input.cxContact = static_cast<DWORD>(c.w * 100);
            input.cyContact = static_cast<DWORD>(c.h * 100);
            inputs.push_back(input);
        }
        canvas->HandleTouchInputs(inputs);
    }
    // A mouse line across the panel at y.
    void Line(int y) {
        Down(100, y);
        for (int x = 110; x <= 1500; x += 10)
            Move(x, y);
        Up(1500, y);
    }
    size_t LinePoints() const { return (1500 - 100) / 10 + 1; }

    float palmSide = 0;
};

TEST_F(CanvasPalmTest, APalmErasesOneUndoableStepAndLeavesNoBlobOrDots) {
    canvas->SetMode(InkMode::Pen);
    Line(400);
    ASSERT_EQ(StrokeCount(), 1u);
    const float big = 1.2f * palmSide;

    // The hand lands as a small contact that spreads: what it drew is taken back.
    Frame({{1, TOUCHEVENTF_DOWN, 300, 250, 30, 30}});
    EXPECT_EQ(StrokeCount(), 2u);
    now += 30;
    Frame({{1, TOUCHEVENTF_MOVE, 306, 252, 0.7f * big, 0.7f * big}});
    now += 30;
    Frame({{1, TOUCHEVENTF_MOVE, 312, 255, big, big}});
    EXPECT_EQ(StrokeCount(), 1u) << "the palm's own ink is gone";
    EXPECT_TRUE(canvas->Erases(TouchPointer(1)));
    EXPECT_TRUE(canvas->EraserVisible());
    EXPECT_NEAR(canvas->PalmEraserSide(), big, 0.5f);

    // A finger of the same hand comes down beside it: no ink.
    Frame({{1, TOUCHEVENTF_MOVE, 320, 300, big, big},
           {2, TOUCHEVENTF_DOWN, 320 + 1.5f * palmSide, 330, 20, 20}});
    // The palm wipes across the line.
    for (float x = 320; x <= 700; x += 20) {
        now += 10;
        Frame({{1, TOUCHEVENTF_MOVE, x, 400, big, big},
               {2, TOUCHEVENTF_MOVE, x + 1.5f * palmSide, 430, 20, 20}});
        EXPECT_FLOAT_EQ(canvas->EraserPosition().x, x);
    }
    EXPECT_EQ(StrokeCount(), 2u) << "cut in two, nothing drawn";
    // The palm lifts; the bits an infrared frame reports as the hand goes draw nothing.
    Frame({{1, TOUCHEVENTF_UP, 700, 400, big, big}});
    Frame({{3, TOUCHEVENTF_DOWN, 690, 380, 12, 12}});
    now += 20;
    Frame({{3, TOUCHEVENTF_MOVE, 640, 380, 12, 12}});
    Frame({{2, TOUCHEVENTF_UP, 0, 0, 0, 0}, {3, TOUCHEVENTF_UP, 0, 0, 0, 0}});
    EXPECT_EQ(StrokeCount(), 2u);
    for (size_t i = 0; i < StrokeCount(); ++i) {
        for (const InkPoint& point : StrokeAt(i).Points())
            EXPECT_FLOAT_EQ(point.y, 400.0f);
    }
    EXPECT_FALSE(canvas->EraserVisible());
    EXPECT_EQ(canvas->PalmEraserSide(), 0.0f);
    EXPECT_TRUE(MatchesFullRepaint());

    // The whole erase is one step, and the palm left no step of its own.
    EXPECT_TRUE(canvas->Undo());
    ASSERT_EQ(StrokeCount(), 1u);
    EXPECT_EQ(StrokeAt(0).Points().size(), LinePoints());
    EXPECT_TRUE(canvas->Undo());
    EXPECT_EQ(StrokeCount(), 0u);
    EXPECT_FALSE(canvas->CanUndo());
    EXPECT_TRUE(canvas->Redo());

    // Every contact of it has lifted: a finger draws again, there too.
    now += 50;
    Frame({{4, TOUCHEVENTF_DOWN, 320, 300, 20, 20}});
    Frame({{4, TOUCHEVENTF_MOVE, 360, 300, 20, 20}});
    Frame({{4, TOUCHEVENTF_UP, 360, 300, 20, 20}});
    EXPECT_EQ(StrokeCount(), 2u);
    EXPECT_EQ(canvas->Mode(), InkMode::Pen);
}

TEST_F(CanvasPalmTest, ASleevesEdgeDrawsNothingAndDoesNotErase) {
    canvas->SetMode(InkMode::Pen);
    Line(400);
    // Lying across the line from its down, and one that grows into a strip.
    Frame({{1, TOUCHEVENTF_DOWN, 400, 400, 2.5f * palmSide, 0.5f * palmSide},
           {2, TOUCHEVENTF_DOWN, 1200, 300, 20, 20}});
    EXPECT_EQ(StrokeCount(), 2u) << "the second one drew a dot so far";
    now += 40;
    Frame({{1, TOUCHEVENTF_MOVE, 500, 400, 2.5f * palmSide, 0.5f * palmSide},
           {2, TOUCHEVENTF_MOVE, 1200, 340, 0.3f * palmSide, 2 * palmSide}});
    for (float x = 500; x <= 900; x += 25) {
        now += 10;
        Frame({{1, TOUCHEVENTF_MOVE, x, 400, 2.5f * palmSide, 0.5f * palmSide},
               {2, TOUCHEVENTF_MOVE, x + 300, 400, 0.3f * palmSide, 2 * palmSide}});
    }
    EXPECT_FALSE(canvas->EraserVisible());
    Frame({{1, TOUCHEVENTF_UP, 0, 0, 0, 0}, {2, TOUCHEVENTF_UP, 0, 0, 0, 0}});
    ASSERT_EQ(StrokeCount(), 1u);
    EXPECT_EQ(StrokeAt(0).Points().size(), LinePoints());
    EXPECT_TRUE(canvas->Undo());
    EXPECT_FALSE(canvas->CanUndo()) << "nothing but the line was ever a step";
}

TEST_F(CanvasPalmTest, TwoFingersWithTheirContactAreasDrawTwoStrokes) {
    canvas->SetMode(InkMode::Pen);
    Frame({{1, TOUCHEVENTF_DOWN, 400, 300, 22, 25}, {2, TOUCHEVENTF_DOWN, 480, 300, 18, 20}});
    for (int i = 1; i <= 20; ++i) {
        now += 16;
        const float y = 300.0f + 10.0f * static_cast<float>(i);
        Frame({{1, TOUCHEVENTF_MOVE, 400, y, 22, 25}, {2, TOUCHEVENTF_MOVE, 480, y, 18, 20}});
    }
    Frame({{1, TOUCHEVENTF_UP, 400, 500, 0, 0}, {2, TOUCHEVENTF_UP, 480, 500, 0, 0}});
    ASSERT_EQ(StrokeCount(), 2u);
    EXPECT_EQ(StrokeAt(0).Points().size(), 21u);
    EXPECT_EQ(StrokeAt(1).Points().size(), 21u);
}

TEST_F(CanvasPalmTest, AContactMissingFromTheFramesHoldsTheEraseForTheLostContactTime) {
    canvas->SetMode(InkMode::Pen);
    Line(400);
    Frame({{1, TOUCHEVENTF_DOWN, 300, 400, 1.3f * palmSide, 1.2f * palmSide}});
    ASSERT_TRUE(canvas->Erases(TouchPointer(1)));
    // The frame stops reporting the palm, never says it lifted: a contact coming
    // down where the hand was draws nothing for the lost-contact time...
    now += PointerTracker::kTouchContactTimeoutMs / 2;
    Frame({{2, TOUCHEVENTF_DOWN, 340, 300, 12, 12}});
    Frame({{2, TOUCHEVENTF_MOVE, 380, 300, 12, 12}});
    Frame({{2, TOUCHEVENTF_UP, 380, 300, 12, 12}});
    EXPECT_EQ(StrokeCount(), 2u) << "the palm's cut only";
    EXPECT_TRUE(canvas->EraserVisible());
    // ...after which the palm counts as lifted and the pen is back.
    now += PointerTracker::kTouchContactTimeoutMs;
    Frame({{3, TOUCHEVENTF_DOWN, 340, 300, 12, 12}});
    Frame({{3, TOUCHEVENTF_MOVE, 380, 300, 12, 12}});
    Frame({{3, TOUCHEVENTF_UP, 380, 300, 12, 12}});
    EXPECT_FALSE(canvas->EraserVisible());
    EXPECT_EQ(StrokeCount(), 3u);
    EXPECT_TRUE(canvas->Undo());  // the finger's stroke
    EXPECT_TRUE(canvas->Undo());  // the palm's erase
    EXPECT_EQ(StrokeCount(), 1u);
}

TEST_F(CanvasPalmTest, SwitchedOffOrInEraserModeAPalmIsAContactLikeAnyOther) {
    settings.palmEraser = false;
    canvas->SetMode(InkMode::Pen);
    Frame({{1, TOUCHEVENTF_DOWN, 300, 300, 1.3f * palmSide, 1.3f * palmSide}});
    Frame({{1, TOUCHEVENTF_MOVE, 340, 300, 1.3f * palmSide, 1.3f * palmSide}});
    Frame({{1, TOUCHEVENTF_UP, 340, 300, 1.3f * palmSide, 1.3f * palmSide}});
    EXPECT_EQ(StrokeCount(), 1u) << "it draws";

    settings.palmEraser = true;
    canvas->SetMode(InkMode::Eraser);
    Frame({{1, TOUCHEVENTF_DOWN, 300, 300, 1.3f * palmSide, 1.3f * palmSide}});
    EXPECT_TRUE(canvas->Erases(TouchPointer(1)));
    EXPECT_EQ(canvas->PalmEraserSide(), 0.0f) << "the tool's eraser";
    Frame({{1, TOUCHEVENTF_UP, 300, 300, 0, 0}});
}

TEST_F(CanvasTest, NoSystemGesturesOverTheInkWhileThePenOrTheEraserIsInUse) {
    constexpr LRESULT kOff = TABLET_DISABLE_PRESSANDHOLD | TABLET_DISABLE_PENTAPFEEDBACK |
                             TABLET_DISABLE_PENBARRELFEEDBACK | TABLET_DISABLE_FLICKS |
                             TABLET_DISABLE_TOUCHUIFORCEOFF;
    const auto query = [this] {
        POINT at{kLeft + 100, kTop + 100};
        return ::SendMessageW(canvas->Hwnd(), WM_TABLET_QUERYSYSTEMGESTURESTATUS, 0,
                              MAKELPARAM(at.x, at.y));
    };
    EXPECT_EQ(query(), 0) << "the pointer tool leaves the system's behaviour to the show";
    for (InkMode mode : {InkMode::Pen, InkMode::Eraser}) {
        canvas->SetMode(mode);
        const LRESULT status = query();
        EXPECT_EQ(status & kOff, kOff) << static_cast<int>(mode);
        EXPECT_EQ(status & (TABLET_DISABLE_TOUCHUIFORCEON | TABLET_ENABLE_FLICKSONCONTEXT |
                            TABLET_ENABLE_MULTITOUCHDATA),
                  0);
    }
    canvas->SetMode(InkMode::None);
    EXPECT_EQ(query(), 0);
}

TEST_F(CanvasTest, PointerMessagesThatCannotBeReadAreLeftToTheSystem) {
    // Wine delivers no pointer messages and reads none: a sent one draws nothing
    // and goes to the default procedure, which makes no mouse input of it.
    canvas->SetMode(InkMode::Pen);
    for (UINT message : {WM_POINTERDOWN, WM_POINTERUPDATE, WM_POINTERUP})
        ::SendMessageW(canvas->Hwnd(), message, MAKEWPARAM(77, 0),
                       MAKELPARAM(kLeft + 10, kTop + 10));
    EXPECT_EQ(StrokeCount(), 0u);
    EXPECT_FALSE(canvas->HasPointer(PenPointer(77)));
    EXPECT_FALSE(canvas->HasPointer(TouchPointer(77)));
}

}  // namespace
}  // namespace tpt

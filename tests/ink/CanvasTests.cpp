// The canvas as a real window, driven by the window messages the system sends it.
// Wine delivers no WM_TOUCH (RegisterTouchWindow and GetTouchInputInfo fail), so touch
// goes through HandleTouchInputs, the path WM_TOUCH takes after GetTouchInputInfo.

#include "common/Settings.h"
#include "tool/ink/Canvas.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tpt {
namespace {

constexpr int kLeft = 50, kTop = 40, kWidth = 400, kHeight = 300;
constexpr uint32_t kClear = 0x01000000;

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
        canvas = std::make_unique<Canvas>(settings);
        ASSERT_TRUE(canvas->Create(0, 0, 100, 100, L"TamberPptToolCanvas"));
        canvas->onPointerDown = [this] { ++pointerDowns; };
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
        const Canvas::StrokeList* list = canvas->PageStrokes(page);
        return list ? list->size() : 0;
    }
    const Stroke& StrokeAt(size_t index, int page = 1) const {
        return canvas->PageStrokes(page)->at(index).stroke;
    }
    uint32_t Pixel(int px, int py) const { return canvas->PixelAt(px, py); }
    LONG_PTR ExStyle() const { return ::GetWindowLongPtrW(canvas->Hwnd(), GWL_EXSTYLE); }

    Settings settings;
    std::unique_ptr<Canvas> canvas;
    int pointerDowns = 0;
};

TEST_F(CanvasTest, StartsClickThroughAndInvisibleAndTakesInputOutsideNone) {
    EXPECT_EQ(canvas->Mode(), InkMode::None);
    EXPECT_TRUE(ExStyle() & WS_EX_TRANSPARENT);
    EXPECT_EQ(Pixel(0, 0), kClear);
    EXPECT_EQ(Pixel(kWidth - 1, kHeight - 1), kClear);
    EXPECT_EQ(::SendMessageW(canvas->Hwnd(), WM_ERASEBKGND, 0, 0), 1);

    Click(100, 100);  // the pointer tool draws nothing
    EXPECT_EQ(canvas->PageStrokes(1), nullptr);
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

TEST_F(CanvasTest, PenRepaintsTheWholeCanvasOnDownThenOnlyTheStrokeBounds) {
    canvas->SetMode(InkMode::Pen);
    int renders = canvas->RenderCount();
    Down(100, 100);
    EXPECT_EQ(canvas->RenderCount(), ++renders);
    EXPECT_TRUE(SameRect(canvas->LastRenderedArea(), {0, 0, kWidth, kHeight}));

    // Two samples 10 px apart at W = 2.4: widths 0.746, bounds (97.63, 97.63, 14.75, 4.75).
    Move(110, 100);
    EXPECT_EQ(canvas->RenderCount(), ++renders);
    EXPECT_TRUE(SameRect(canvas->LastRenderedArea(), {95, 95, 114, 104}));
    const InkRect b = StrokeAt(0).Bounds();
    EXPECT_NEAR(b.x, 97.627f, 1e-3);
    EXPECT_NEAR(b.w, 14.746f, 1e-3);

    Move(111, 100);  // dropped: nothing rendered
    EXPECT_EQ(canvas->RenderCount(), renders);
    Move(300, 250);  // the area grows with the stroke, clipped to the window
    EXPECT_EQ(canvas->RenderCount(), ++renders);
    const InkRect grown = StrokeAt(0).Bounds();
    EXPECT_TRUE(SameRect(
        canvas->LastRenderedArea(),
        {static_cast<LONG>(grown.x - 2), static_cast<LONG>(grown.y - 2),
         static_cast<LONG>(grown.x + grown.w + 2), static_cast<LONG>(grown.y + grown.h + 2)}));
    Up(300, 250);  // the last rebuild already shows the stroke
    EXPECT_EQ(canvas->RenderCount(), renders);
}

TEST_F(CanvasTest, EraserRepaintsItsOutlineSquares) {
    // H = 300: W = 2.4, E = 10, half extents 7.8 x 5.2, margin m = 18.6.
    canvas->SetMode(InkMode::Eraser);
    const int renders = canvas->RenderCount();
    Down(200, 150);
    EXPECT_TRUE(SameRect(canvas->LastRenderedArea(), {181, 131, 218, 168}));
    EXPECT_TRUE(canvas->EraserVisible());
    EXPECT_EQ(pointerDowns, 1);
    Move(210, 150);  // union of the old and the new square
    EXPECT_TRUE(SameRect(canvas->LastRenderedArea(), {181, 131, 228, 168}));
    Move(205, 140);
    EXPECT_TRUE(SameRect(canvas->LastRenderedArea(), {186, 121, 228, 168}));
    Up(205, 140);
    EXPECT_TRUE(SameRect(canvas->LastRenderedArea(), {186, 121, 223, 158}));
    EXPECT_FALSE(canvas->EraserVisible());
    EXPECT_EQ(canvas->RenderCount(), renders + 4);
    Down(3, 3);  // clipped to the window
    EXPECT_TRUE(SameRect(canvas->LastRenderedArea(), {0, 0, 21, 21}));
}

TEST_F(CanvasTest, EraserOutlineFollowsTheHoverAndHidesOnLeave) {
    canvas->SetMode(InkMode::Eraser);
    EXPECT_FALSE(canvas->EraserVisible());
    Hover(120, 80);
    EXPECT_TRUE(canvas->EraserVisible());
    EXPECT_FLOAT_EQ(canvas->EraserPosition().x, 120);
    EXPECT_TRUE(SameRect(canvas->LastRenderedArea(), {0, 0, kWidth, kHeight}));
    EXPECT_GT(Pixel(120, 80) >> 24, 0x30u);  // translucent white fill
    Hover(300, 200);
    EXPECT_FLOAT_EQ(canvas->EraserPosition().x, 300);
    EXPECT_EQ(Pixel(120, 80), kClear);
    EXPECT_GT(Pixel(300, 200) >> 24, 0x30u);
    EXPECT_EQ(canvas->PageStrokes(1), nullptr);  // hovering erases nothing, draws nothing

    ::SendMessageW(canvas->Hwnd(), WM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(canvas->EraserVisible());
    EXPECT_EQ(Pixel(300, 200), kClear);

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
    EXPECT_EQ(canvas->PageStrokes(2), nullptr);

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
    canvas->ClearPage(-1);
    EXPECT_EQ(StrokeCount(), 0u);
    ASSERT_NE(canvas->PageStrokes(1), nullptr);  // the entry stays, empty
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
    canvas->ClearPage(-1);  // never inked: repaints, creates nothing
    EXPECT_EQ(canvas->RenderCount(), renders + 1);
    EXPECT_EQ(canvas->PageStrokes(3), nullptr);
    Click(50, 50);
    EXPECT_EQ(StrokeCount(3), 1u);
    canvas->ClearPage(-1);
    EXPECT_EQ(StrokeCount(3), 0u);
    EXPECT_EQ(StrokeCount(1), 1u);
    canvas->ClearPage(1);  // an explicit page
    EXPECT_EQ(StrokeCount(1), 0u);
}

TEST_F(CanvasTest, ClearAllRemovesEveryPageAndEndsPointers) {
    canvas->SetMode(InkMode::Pen);
    Click(100, 100);
    canvas->SetPage(2);
    Down(100, 100);
    canvas->ClearAll();
    EXPECT_EQ(canvas->PageStrokes(1), nullptr);
    EXPECT_EQ(canvas->PageStrokes(2), nullptr);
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
    const uint64_t beforeLastTouch = ::GetTickCount64();
    Touch({{7, TOUCHEVENTF_UP, 100, 140}, {9, TOUCHEVENTF_UP, 200, 140}});
    const uint64_t afterLastTouch = ::GetTickCount64();
    // What the system synthesises from the primary finger.
    Down(100, 100);
    Move(100, 120);
    Move(100, 140);
    Up(100, 140);
    if (::GetTickCount64() - beforeLastTouch >= 400)
        GTEST_SKIP() << "machine too slow to send the echo in time";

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

    // Once the touch is 400 ms old the mouse draws again.
    while (::GetTickCount64() - afterLastTouch < 420)
        ::Sleep(10);
    Click(300, 200);
    EXPECT_EQ(StrokeCount(), 3u);
}

TEST_F(CanvasTest, TouchInNoneModeDrawsNothing) {
    Touch({{1, TOUCHEVENTF_DOWN, 100, 100}, {1, TOUCHEVENTF_MOVE, 120, 100}});
    EXPECT_EQ(canvas->PageStrokes(1), nullptr);
    EXPECT_FALSE(canvas->HasPointer(TouchPointer(1)));
    EXPECT_EQ(pointerDowns, 0);
}

}  // namespace
}  // namespace tpt

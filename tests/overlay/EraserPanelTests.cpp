// The swipe-to-clear slider driven by real mouse messages.
#include "OverlayTestUtil.h"

#include "tool/overlay/EraserPanel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tpt {
namespace {

constexpr wchar_t kBarClass[] = L"TamberPptToolBar";

class EraserPanelTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(RegisterOverlayClass(::GetModuleHandleW(nullptr), kBarClass));
        ASSERT_TRUE(panel.Create(0, 0, 100, 100, kBarClass));
        panel.Layout(1080, 96);
        panel.MoveTo(500, 400);
        panel.Show(true);
        panel.Reset();
        panel.onCleared = [this] { ++clearedCount; };
        ASSERT_EQ(panel.track, (RECT{9, 9, 256, 56}));
    }
    void TearDown() override {
        if (::GetCapture() == panel.Hwnd())
            ::ReleaseCapture();
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    void Send(UINT message, int x, int y) {
        WPARAM keys = message == WM_LBUTTONUP ? 0 : MK_LBUTTON;
        ::SendMessageW(panel.Hwnd(), message, keys,
                       MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
    }
    // The integer x nearest to where the knob's centre is at progress p.
    int XForProgress(float p) const {
        KnobGeometry knob = ComputeKnob(panel.track, 0.0f);
        return static_cast<int>(std::lround(knob.left + knob.diameter / 2 + p * knob.travel));
    }
    const int midY = 32;
    EraserPanel panel;
    int clearedCount = 0;
};

TEST_F(EraserPanelTest, ReleaseBelowThresholdReturnsToStart) {
    Send(WM_LBUTTONDOWN, XForProgress(0.0f), midY);
    EXPECT_TRUE(panel.dragging);
    EXPECT_EQ(::GetCapture(), panel.Hwnd());
    Send(WM_MOUSEMOVE, XForProgress(0.93f), midY);
    EXPECT_NEAR(panel.progress, 0.93f, 0.005f);
    ASSERT_LT(panel.progress, kClearThreshold);
    Send(WM_LBUTTONUP, XForProgress(0.93f), midY);
    EXPECT_FALSE(panel.dragging);
    EXPECT_FALSE(panel.cleared);
    EXPECT_EQ(panel.progress, 0.0f);
    EXPECT_EQ(clearedCount, 0);
    EXPECT_NE(::GetCapture(), panel.Hwnd());
}

TEST_F(EraserPanelTest, ReleaseAtThresholdClearsOnce) {
    const int x94 = XForProgress(0.94f) + 1;
    Send(WM_LBUTTONDOWN, XForProgress(0.1f), midY);
    Send(WM_MOUSEMOVE, x94, midY);
    ASSERT_GE(panel.progress, kClearThreshold);
    EXPECT_LT(panel.progress, 0.96f);
    Send(WM_LBUTTONUP, x94, midY);
    EXPECT_TRUE(panel.cleared);
    EXPECT_EQ(panel.progress, 1.0f);
    EXPECT_EQ(clearedCount, 1);
    EXPECT_NE(::GetCapture(), panel.Hwnd());

    // A cleared panel ignores the track until it is reset.
    Send(WM_LBUTTONDOWN, XForProgress(0.0f), midY);
    EXPECT_FALSE(panel.dragging);
    Send(WM_MOUSEMOVE, XForProgress(0.5f), midY);
    EXPECT_EQ(panel.progress, 1.0f);
    Send(WM_LBUTTONUP, panel.track.right - 1, midY);
    EXPECT_EQ(clearedCount, 1);

    panel.Reset();
    EXPECT_FALSE(panel.cleared);
    EXPECT_EQ(panel.progress, 0.0f);
    Send(WM_LBUTTONDOWN, panel.track.right - 1, midY);  // far right end: knob jumps to the end
    EXPECT_EQ(panel.progress, 1.0f);
    Send(WM_LBUTTONUP, panel.track.right - 1, midY);
    EXPECT_EQ(clearedCount, 2);
}

TEST_F(EraserPanelTest, DraggingBeyondTheEndsClamps) {
    Send(WM_LBUTTONDOWN, XForProgress(0.5f), midY);
    EXPECT_NEAR(panel.progress, 0.5f, 0.005f);
    Send(WM_MOUSEMOVE, 2000, 300);  // far outside the panel while captured
    EXPECT_EQ(panel.progress, 1.0f);
    Send(WM_MOUSEMOVE, -300, -40);
    EXPECT_EQ(panel.progress, 0.0f);
    EXPECT_TRUE(panel.dragging);
    Send(WM_LBUTTONUP, -300, -40);
    EXPECT_FALSE(panel.cleared);
    EXPECT_EQ(clearedCount, 0);
}

TEST_F(EraserPanelTest, LostCaptureEndsTheSwipeWithoutClearing) {
    Send(WM_LBUTTONDOWN, XForProgress(0.1f), midY);
    Send(WM_MOUSEMOVE, XForProgress(1.0f), midY);
    ASSERT_GE(panel.progress, kClearThreshold);
    ASSERT_EQ(::GetCapture(), panel.Hwnd());
    // What Alt+Tab in mid-swipe does: the system takes the capture away.
    ::ReleaseCapture();
    EXPECT_FALSE(panel.dragging);
    EXPECT_EQ(panel.progress, 0.0f);
    // The knob no longer follows the pointer, and a later release clears nothing.
    Send(WM_MOUSEMOVE, XForProgress(0.98f), midY);
    EXPECT_EQ(panel.progress, 0.0f);
    Send(WM_LBUTTONUP, XForProgress(0.98f), midY);
    EXPECT_FALSE(panel.cleared);
    EXPECT_EQ(clearedCount, 0);
}

TEST_F(EraserPanelTest, AMoveWithoutTheButtonEndsTheSwipeWithoutClearing) {
    Send(WM_LBUTTONDOWN, XForProgress(0.1f), midY);
    Send(WM_MOUSEMOVE, XForProgress(1.0f), midY);
    ASSERT_GE(panel.progress, kClearThreshold);
    // The button went up where the panel did not see it (its capture was lost).
    ::SendMessageW(panel.Hwnd(), WM_MOUSEMOVE, 0,
                   MAKELPARAM(static_cast<WORD>(XForProgress(0.98f)), static_cast<WORD>(midY)));
    EXPECT_FALSE(panel.dragging);
    EXPECT_EQ(panel.progress, 0.0f);
    Send(WM_LBUTTONUP, XForProgress(0.98f), midY);
    EXPECT_FALSE(panel.cleared);
    EXPECT_EQ(clearedCount, 0);
}

TEST_F(EraserPanelTest, PressInTheMarginDoesNothing) {
    const POINT outside[] = {{3, 3}, {8, midY}, {256, midY}, {100, 8}, {100, 56}, {260, 60}};
    for (POINT p : outside) {
        Send(WM_LBUTTONDOWN, p.x, p.y);
        EXPECT_FALSE(panel.dragging) << p.x << "," << p.y;
        EXPECT_NE(::GetCapture(), panel.Hwnd());
        Send(WM_MOUSEMOVE, XForProgress(1.0f), midY);
        EXPECT_EQ(panel.progress, 0.0f);
        Send(WM_LBUTTONUP, XForProgress(1.0f), midY);
    }
    EXPECT_EQ(clearedCount, 0);
    // Without dragging, moving over the track does not move the knob.
    Send(WM_MOUSEMOVE, XForProgress(0.5f), midY);
    EXPECT_EQ(panel.progress, 0.0f);
}

TEST_F(EraserPanelTest, ClearedTrackTurnsRed) {
    const int sx = 30;
    const int sy = 12;  // inside the track's left cap, clear of the label and the knob at rest
    auto reddish = [&] {
        uint32_t p = panel.PixelAt(sx, sy);
        return test::Red(p) > test::Green(p) + 60 && test::Red(p) > test::Blue(p) + 60;
    };
    EXPECT_FALSE(reddish());
    Send(WM_LBUTTONDOWN, panel.track.right - 1, midY);
    Send(WM_LBUTTONUP, panel.track.right - 1, midY);
    ASSERT_TRUE(panel.cleared);
    EXPECT_TRUE(reddish()) << std::hex << panel.PixelAt(sx, sy);
    panel.Reset();
    EXPECT_FALSE(reddish());
}

TEST_F(EraserPanelTest, KnobFollowsProgress) {
    auto knobWhite = [&](int x) {
        uint32_t p = panel.PixelAt(x, midY);
        return test::Red(p) > 200 && test::Green(p) > 200 && test::Blue(p) > 200;
    };
    // At rest the knob sits at the left end; the cross marks its middle, so probe off-centre.
    const KnobGeometry rest = ComputeKnob(panel.track, 0.0f);
    const int restX = static_cast<int>(rest.left + rest.diameter * 0.15f);
    EXPECT_TRUE(knobWhite(restX));
    Send(WM_LBUTTONDOWN, panel.track.right - 1, midY);
    const KnobGeometry end = ComputeKnob(panel.track, 1.0f);
    EXPECT_TRUE(knobWhite(static_cast<int>(end.left + end.diameter * 0.15f)));
    EXPECT_FALSE(knobWhite(restX)) << "the old knob position was not repainted";
    Send(WM_LBUTTONUP, panel.track.right - 1, midY);
}

}  // namespace
}  // namespace tpt

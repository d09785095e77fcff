/*
 * Turns a drag of a knob along a track into one clear request. A press inside the track starts the
 * swipe and captures the mouse, each move turns the pointer's x into a progress from 0 to 1 and
 * repaints, and the release compares that progress with the threshold: at or past it onCleared
 * runs, below it the knob goes back. Layout has to set the track before painting or input can use
 * it. Once cleared is set, presses are ignored until Reset.
 */
#include "tool/overlay/EraserPanel.h"

#include "common/Settings.h"

#include <algorithm>

namespace tpt {

namespace {

// Alpha is the top byte: 0x1A of 255 leaves the idle track about 10% white.
constexpr uint32_t kTrackIdle = 0x1AFFFFFF;
constexpr uint32_t kTrackCleared = 0x3CFF453A;
constexpr uint32_t kFillCleared = 0xC8FF453A;
constexpr uint32_t kLabelColor = 0xDCFFFFFF;
constexpr uint32_t kKnobColor = 0xEBFFFFFF;
constexpr uint32_t kCrossColor = 0xD2FF453A;

Gdiplus::RectF TrackRectF(const RECT& track) {
    return Gdiplus::RectF(static_cast<float>(track.left), static_cast<float>(track.top),
                          static_cast<float>(track.right - track.left),
                          static_cast<float>(track.bottom - track.top));
}

}  // namespace

EraserPanelLayout ComputeEraserPanelLayout(int u) {
    // For u = 100 the padding is 16 and the track 420 by 80, at {16, 16, 436, 96}, which makes the
    // panel 452 by 112. The casts drop fractions.
    const int p = static_cast<int>(u * 0.16);
    const int tw = static_cast<int>(u * 4.2);
    const int th = static_cast<int>(u * 0.8);
    EraserPanelLayout layout;
    layout.track = RECT{p, p, p + tw, p + th};
    layout.cornerRadius = BarCornerRadius(u);
    layout.width = tw + 2 * p;
    layout.height = th + 2 * p;
    return layout;
}

KnobGeometry ComputeKnob(const RECT& track, float progress) noexcept {
    Gdiplus::RectF t = TrackRectF(track);
    KnobGeometry knob;
    // A track of 420 by 80 at x 16 gives diameter 65.6, margin 7.2 and travel 340, so at progress
    // 0.5 the knob's left edge is at 16 + 7.2 + 170 = 193.2.
    knob.diameter = 0.82f * t.Height;
    knob.margin = (t.Height - knob.diameter) / 2;
    knob.travel = t.Width - knob.diameter - 2 * knob.margin;
    knob.left = t.X + knob.margin + progress * knob.travel;
    knob.top = t.Y + knob.margin;
    return knob;
}

float KnobProgressForX(const RECT& track, int x) noexcept {
    // Inverts ComputeKnob: the knob at progress 0 supplies the starting centre. On the track {16,
    // 16, 436, 96} that centre is x 56, so x 226 gives (226 - 56) / 340 = 0.5.
    KnobGeometry knob = ComputeKnob(track, 0.0f);
    // A track narrower than the knob must not divide by zero or flip the sign.
    float progress =
        (static_cast<float>(x) - (knob.left + knob.diameter / 2)) / std::max(knob.travel, 1.0f);
    return std::clamp(progress, 0.0f, 1.0f);
}

void EraserPanel::Layout(int h, int dpi) {
    EraserPanelLayout layout = ComputeEraserPanelLayout(BarUnit(h, dpi));
    track = layout.track;
    // The button list stays empty, so the inherited hit test finds nothing here.
    BarLayout bar;
    bar.width = layout.width;
    bar.height = layout.height;
    bar.cornerRadius = layout.cornerRadius;
    ApplyLayout(std::move(bar));
}

void EraserPanel::Reset() {
    dragging = false;
    progress = 0.0f;
    cleared = false;
    Redraw();
}

void EraserPanel::ProgressFromX(int px) {
    progress = KnobProgressForX(track, px);
    Redraw();
}

void EraserPanel::Paint(Gdiplus::Graphics& graphics, const RECT&) {
    PaintBarBackground(graphics);
    const Gdiplus::RectF t = TrackRectF(track);
    const float radius = t.Height / 2;
    FillRoundRectF(graphics, t, radius, cleared ? kTrackCleared : kTrackIdle);
    if (progress > 0.0f) {
        // Starts as a circle of the track's height, so the rounded ends always fit. The right end
        // stays one knob margin beyond the knob: on a 420 by 80 track at progress 0.5 the fill is
        // 250 wide.
        Gdiplus::RectF filled(t.X, t.Y, t.Height + (t.Width - t.Height) * progress, t.Height);
        FillRoundRectF(graphics, filled, radius, cleared ? kFillCleared : ThemeColor());
    }
    DrawCenteredText(graphics, cleared ? L"已清空本页" : L"滑动清除本页", t, kLabelColor,
                     std::max(11.0f, 0.34f * t.Height));

    const KnobGeometry knob = ComputeKnob(track, progress);
    const float d = knob.diameter;
    Gdiplus::SolidBrush knobBrush(ArgbColor(kKnobColor));
    graphics.FillEllipse(&knobBrush, knob.left, knob.top, d, d);

    Gdiplus::Pen cross(ArgbColor(kCrossColor), std::max(2.0f, 0.11f * d));
    cross.SetStartCap(Gdiplus::LineCapRound);
    cross.SetEndCap(Gdiplus::LineCapRound);
    const float cx = knob.left + d / 2;
    const float cy = knob.top + d / 2;
    const float a = 0.17f * d;
    graphics.DrawLine(&cross, cx - a, cy - a, cx + a, cy + a);
    graphics.DrawLine(&cross, cx - a, cy + a, cx + a, cy - a);
}

void EraserPanel::EndSwipeUnfinished() {
    dragging = false;
    progress = 0.0f;
    Redraw();
}

bool EraserPanel::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // The casts keep the sign: under capture the pointer can be left of or above the panel, and -5
    // would otherwise arrive as 65531.
    const int px = static_cast<short>(LOWORD(lParam));
    const int py = static_cast<short>(HIWORD(lParam));
    switch (message) {
        case WM_ERASEBKGND:
            result = 1;
            return true;
        case WM_MOUSEMOVE:
            if (dragging && !(wParam & MK_LBUTTON)) {
                // Released where the panel could not see it (the capture was lost).
                EndSwipeUnfinished();
            } else if (dragging) {
                ProgressFromX(px);
            }
            return true;
        case WM_LBUTTONDOWN:
            if (!cleared && track.left <= px && px < track.right && track.top <= py &&
                py < track.bottom) {
                dragging = true;
                ::SetCapture(Hwnd());  // the knob keeps following outside the panel
                ProgressFromX(px);
            }
            return true;
        case WM_LBUTTONUP:
            if (dragging) {
                // Must come before ReleaseCapture, which sends WM_CAPTURECHANGED to this window at
                // once. With dragging still set and the button up, that handler would zero the
                // progress before the threshold test.
                dragging = false;
                ::ReleaseCapture();
                if (progress >= kClearThreshold) {
                    // The cleared look is complete and painted before the callback runs, so the
                    // callback finds the panel in its final state.
                    cleared = true;
                    progress = 1.0f;
                    Redraw();
                    if (onCleared)
                        onCleared();
                } else {
                    progress = 0.0f;
                    Redraw();
                }
            }
            return true;
        case WM_CAPTURECHANGED:
            // Alt+Tab or another window took the pointer mid-swipe: with the button
            // already up the swipe ends unfinished, and no later release may clear the
            // page. While it is still held the swipe goes on (Wine takes the capture of
            // a layered window away at once) until a move shows it released.
            if (dragging && (::GetKeyState(VK_LBUTTON) & 0x8000) == 0)
                EndSwipeUnfinished();
            return true;
        default:
            return false;
    }
}

}  // namespace tpt

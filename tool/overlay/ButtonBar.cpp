/*
 * Draws a bar of buttons and turns mouse messages into hover, press and click. The hovered and
 * pressed ids are the bar's state; the flags in each button follow them and decide its colour when
 * it is painted. Handlers change the state first and then redraw the whole bar. A click is
 * reported on release, when the button under the mouse is the one that was pressed. Id 0 means no
 * button, so a button that should react needs another id.
 */
#include "tool/overlay/ButtonBar.h"

#include "common/Settings.h"

#include <algorithm>
#include <cmath>

namespace tpt {

namespace {

constexpr uint32_t kBarFill = 0xF8181614;
constexpr uint32_t kBarOutline = 0x1EFFFFFF;
constexpr uint32_t kButtonPressed = 0x61FFFFFF;
constexpr uint32_t kButtonHovered = 0x42FFFFFF;
constexpr uint32_t kButtonIdle = 0x22FFFFFF;
constexpr uint32_t kGlyphColor = 0xFFF2F2F2;
constexpr uint32_t kGlyphDimmed = 0x59F2F2F2;
constexpr uint32_t kSwatchOutline = 0x73FFFFFF;

int PointX(LPARAM lParam) {
    // The cast to short keeps the sign: a point left of the window arrives as 65531 and must be
    // read as -5.
    return static_cast<short>(LOWORD(lParam));
}
int PointY(LPARAM lParam) {
    return static_cast<short>(HIWORD(lParam));
}

bool Contains(const RECT& r, int x, int y) {
    // Right and bottom edges are outside, so two buttons that touch never both claim a point.
    return r.left <= x && x < r.right && r.top <= y && y < r.bottom;
}

Button* FirstWithId(std::vector<Button>& buttons, int id) {
    auto it =
        std::find_if(buttons.begin(), buttons.end(), [id](const Button& b) { return b.id == id; });
    return it == buttons.end() ? nullptr : &*it;
}

}  // namespace

// 5.5 percent of h, held between 46 and 74 units scaled by the DPI. At 96 DPI a height of 1080
// gives 59, 720 gives 40 and is raised to 46, and 2160 gives 119 and is cut to 74. At 144 DPI the
// limits are 69 and 111.
int BarUnit(int h, int dpi) noexcept {
    float s = static_cast<float>(dpi) / 96.0f;
    long low = std::lround(46.0f * s);
    long high = std::lround(74.0f * s);
    long v = std::lround(h * 0.055);
    if (v < low)
        return static_cast<int>(low);
    return static_cast<int>(std::min(v, high));
}

int HitTest(const std::vector<Button>& buttons, int x, int y) noexcept {
    // Where buttons overlap, the first in the list wins.
    for (const Button& b : buttons) {
        if (Contains(b.rect, x, y))
            return b.id;
    }
    return 0;
}

int BarCornerRadius(int u) noexcept {
    // Rounded down and at least 6: a unit of 46 gives 13, a unit of 15 gives 6.
    return std::max(6, static_cast<int>(u * 0.3));
}

void ButtonBar::ApplyLayout(BarLayout layout) {
    buttons = std::move(layout.buttons);
    // A layout starts every button fresh: no hover or press survives it.
    hoverId = 0;
    // A button held during the change is forgotten too, so letting go afterwards makes no click.
    pressedId = 0;
    cornerRadius = layout.cornerRadius;
    // Not moved or pushed here: the owner places the bar before it is shown again.
    Resize(layout.width, layout.height);
    // Needed even after Resize, which does nothing when the size is unchanged although the buttons
    // may be new.
    Invalidate(nullptr);
}

void ButtonBar::Paint(Gdiplus::Graphics& graphics, const RECT&) {
    PaintBarBackground(graphics);
    PaintButtons(graphics);
}

void ButtonBar::PaintBarBackground(Gdiplus::Graphics& graphics) {
    // The half-pixel inset centres the one-pixel outline on the outermost pixels; at 0 half of it
    // would be cut off.
    FillRoundRectF(graphics, Gdiplus::RectF(0.5f, 0.5f, Width() - 1.0f, Height() - 1.0f),
                   static_cast<float>(cornerRadius), kBarFill, kBarOutline, 1.0f);
}

void ButtonBar::PaintButtons(Gdiplus::Graphics& graphics) {
    const uint32_t theme = ThemeColor();
    for (const Button& b : buttons) {
        // Only the drawing is skipped here; the button stays in the list.
        if (b.ownerDrawn)
            continue;
        float x = static_cast<float>(b.rect.left);
        float y = static_cast<float>(b.rect.top);
        float w = static_cast<float>(b.rect.right - b.rect.left);
        float h = static_cast<float>(b.rect.bottom - b.rect.top);
        // The order decides: a selected button shows the theme colour whatever the mouse does, and
        // a dimmed one does not light up under it.
        uint32_t background = b.selected  ? theme
                              : b.dimmed  ? kButtonIdle
                              : b.pressed ? kButtonPressed
                              : b.hovered ? kButtonHovered
                                          : kButtonIdle;
        FillRoundRectF(graphics, Gdiplus::RectF(x, y, w, h), 0.22f * h, background);
        // For a button 50 by 50 the inset is 11, which leaves 28 by 28 for the glyph or swatch. A
        // swatch is inset by another 3.92 on each side, and its outline is 1.54 wide.
        float i = 0.22f * h;
        Gdiplus::RectF inner(x + i, y + i, w - 2 * i, h - 2 * i);
        if (b.swatch != 0) {
            float s = 0.14f * inner.Width;
            Gdiplus::RectF circle(inner.X + s, inner.Y + s, inner.Width - 2 * s,
                                  inner.Height - 2 * s);
            Gdiplus::SolidBrush brush(ArgbColor(b.swatch));
            graphics.FillEllipse(&brush, circle);
            Gdiplus::Pen pen(ArgbColor(kSwatchOutline), std::max(1.0f, 0.055f * inner.Width));
            graphics.DrawEllipse(&pen, circle);
        } else {
            DrawGlyph(graphics, b.glyph, inner, b.dimmed ? kGlyphDimmed : kGlyphColor, b.glyphArg);
        }
    }
}

bool ButtonBar::HandleMessage(UINT message, WPARAM, LPARAM lParam, LRESULT& result) {
    switch (message) {
        case WM_ERASEBKGND:
            // Tells the system that the background is done; the pixels come from the layered
            // surface, so there is nothing to erase.
            result = 1;
            return true;
        case WM_MOUSEMOVE:
            OnMouseMove(PointX(lParam), PointY(lParam));
            return true;
        case WM_LBUTTONDOWN:
            OnLeftButtonDown(PointX(lParam), PointY(lParam));
            return true;
        case WM_LBUTTONUP:
            OnLeftButtonUp(PointX(lParam), PointY(lParam));
            return true;
        case WM_MOUSELEAVE:
            OnMouseLeave();
            return true;
        default:
            return false;
    }
}

void ButtonBar::OnMouseMove(int px, int py) {
    // Windows reports a leave once per request, so one is made on the first move and again after
    // each WM_MOUSELEAVE has cleared the flag.
    if (!tracking) {
        TRACKMOUSEEVENT track{};
        track.cbSize = sizeof(track);
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = Hwnd();
        track.dwHoverTime = 0;
        ::TrackMouseEvent(&track);
        tracking = true;
    }
    if (pressedId != 0) {
        // While a button is held only its own pressed look follows the mouse.
        if (Button* held = FirstWithId(buttons, pressedId)) {
            bool inside = Contains(held->rect, px, py);
            // Redrawn only when the mouse crosses the button's edge, not on each move.
            if (held->pressed != inside) {
                held->pressed = inside;
                Redraw();
            }
        }
        return;
    }
    int id = HitTest(px, py);
    if (id != hoverId) {
        hoverId = id;
        // Compares ids, so buttons sharing an id light up together, while a press marks only the
        // first of them.
        for (Button& b : buttons)
            b.hovered = b.id == hoverId;
        Redraw();
    }
}

void ButtonBar::OnLeftButtonDown(int px, int py) {
    int id = HitTest(px, py);
    if (id == 0)
        return;
    pressedId = id;
    if (Button* b = FirstWithId(buttons, id))
        b->pressed = true;
    Redraw();
}

void ButtonBar::OnLeftButtonUp(int px, int py) {
    int released = HitTest(px, py);
    // Kept before the reset, as the click test below needs it. Pressing button 3 and letting go
    // over button 4 clicks neither.
    int previous = pressedId;
    pressedId = 0;
    for (Button& b : buttons)
        b.pressed = false;
    Redraw();
    // Comes last, after the state is reset and drawn, so a click handler that replaces the layout
    // disturbs nothing here.
    if (previous != 0 && previous == released)
        OnButtonClicked(released);
}

void ButtonBar::OnMouseLeave() {
    tracking = false;
    hoverId = 0;
    // Leaving the bar cancels the press: coming back with the button still held and letting go
    // makes no click.
    pressedId = 0;
    for (Button& b : buttons) {
        b.hovered = false;
        b.pressed = false;
    }
    Redraw();
}

}  // namespace tpt

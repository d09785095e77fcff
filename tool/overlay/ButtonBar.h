#pragma once
// A layered overlay holding square buttons over a dark rounded background.
// It lights the button under the mouse; each bar turns a click on one of its
// buttons into an event of its own type.

#include "tool/layered/LayeredWindow.h"
#include "tool/overlay/OverlayPainter.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace tpt {

struct Button {
    RECT rect{0, 0, 0, 0};  // bar pixels, right and bottom exclusive
    int id = 0;             // 0: cannot be pressed; meaning known to the bar that made it
    Glyph glyph = GlyphNone;
    int glyphArg = 0;
    uint32_t swatch = 0;  // not 0: a colour swatch instead of the glyph
    bool selected = false;
    bool hovered = false;
    bool pressed = false;
    bool ownerDrawn = false;  // the bar paints it itself (no button face)
    bool dimmed = false;      // nothing to do now: a faint glyph, no hover or press look
};

// Result of a bar's layout arithmetic: its buttons and window size.
struct BarLayout {
    std::vector<Button> buttons;
    int width = 0;
    int height = 0;
    int cornerRadius = 0;
};

// Size unit of every bar for a monitor of height h pixels at dpi.
int BarUnit(int h, int dpi) noexcept;
// Id of the first button containing the point (half-open rectangles); 0 for none.
int HitTest(const std::vector<Button>& buttons, int x, int y) noexcept;
// Corner radius of a bar background for unit u.
int BarCornerRadius(int u) noexcept;

class ButtonBar : public LayeredWindow {
  public:
    int HitTest(int px, int py) const noexcept { return tpt::HitTest(buttons, px, py); }

    std::vector<Button> buttons;
    int hoverId = 0;
    int pressedId = 0;
    bool tracking = false;
    int cornerRadius = 14;

  protected:
    // A press and release on the same button.
    virtual void OnButtonClicked(int id) = 0;
    void Paint(Gdiplus::Graphics& graphics, const RECT& clip) override;
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    void PaintBarBackground(Gdiplus::Graphics& graphics);
    void PaintButtons(Gdiplus::Graphics& graphics);
    // Takes over a computed layout: buttons, corner radius and window size.
    // Nothing is pushed to the screen until the next Render.
    void ApplyLayout(BarLayout layout);

  private:
    void OnMouseMove(int px, int py);
    void OnLeftButtonDown(int px, int py);
    void OnLeftButtonUp(int px, int py);
    void OnMouseLeave();
};

}  // namespace tpt

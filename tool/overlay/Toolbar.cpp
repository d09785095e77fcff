#include "tool/overlay/Toolbar.h"

#include <algorithm>

namespace tpt {

namespace {

constexpr int kPointerId = 1;
constexpr int kPenId = 2;
constexpr int kEraserId = 3;
constexpr int kExitId = 4;

}  // namespace

ToolbarLayout ComputeToolbarLayout(int u) {
    const int pad = static_cast<int>(u * 0.08);
    const int gap = std::max(3, pad);
    const int b = static_cast<int>(u * 0.84);
    const int top = (u - b) / 2;
    ToolbarLayout layout;
    int x = pad;
    auto add = [&](int id, Glyph glyph) {
        Button button;
        button.rect = RECT{x, top, x + b, top + b};
        button.id = id;
        button.glyph = glyph;
        layout.buttons.push_back(button);
        x += b + gap;
        return button.rect;
    };
    add(kPointerId, GlyphPointer);
    layout.penAnchor = add(kPenId, GlyphPen);
    layout.eraserAnchor = add(kEraserId, GlyphEraser);
    x += static_cast<int>(u * 0.1);  // the exit button stands a little apart
    add(kExitId, GlyphExit);
    layout.cornerRadius = BarCornerRadius(u);
    layout.width = x - gap + pad;
    layout.height = u;
    return layout;
}

void Toolbar::Layout(int h, int dpi) {
    ToolbarLayout layout = ComputeToolbarLayout(BarUnit(h, dpi));
    penAnchor = layout.penAnchor;
    eraserAnchor = layout.eraserAnchor;
    ApplyLayout(std::move(layout));
    ApplyModeFlags();
    Redraw();
}

void Toolbar::SetMode(InkMode newMode) {
    mode = newMode;
    ApplyModeFlags();
    Redraw();
}

void Toolbar::ApplyModeFlags() noexcept {
    for (Button& b : buttons) {
        if (b.id == kPointerId)
            b.selected = mode == InkMode::None;
        if (b.id == kPenId)
            b.selected = mode == InkMode::Pen;
        if (b.id == kEraserId)
            b.selected = mode == InkMode::Eraser;
    }
}

}  // namespace tpt

/*
 * Lays out two square buttons in a row and passes a click on an available one to onAction. The two
 * availability flags are the lasting state; the dimmed marks on the buttons are copies, renewed
 * after each layout and each change of the flags.
 */
#include "tool/overlay/InkActionsBar.h"

#include <algorithm>

namespace tpt {

namespace {

int IdOf(InkAction action) noexcept {
    // Shifted by one because id 0 marks a button that cannot be pressed: Undo is 1, Redo is 2.
    return static_cast<int>(action) + 1;
}

}  // namespace

BarLayout ComputeInkActionsLayout(int u) {
    const int pad = static_cast<int>(u * 0.08);
    const int gap = std::max(3, pad);
    const int b = static_cast<int>(u * 0.84);
    const int top = (u - b) / 2;
    BarLayout layout;
    int x = pad;
    for (auto [action, glyph] :
         {std::pair{InkAction::Undo, GlyphUndo}, std::pair{InkAction::Redo, GlyphRedo}}) {
        Button button;
        button.rect = RECT{x, top, x + b, top + b};
        button.id = IdOf(action);
        button.glyph = glyph;
        layout.buttons.push_back(button);
        x += b + gap;
    }
    layout.cornerRadius = BarCornerRadius(u);
    // x is already one gap past the last button, so that gap is taken back. For u = 100: pad and
    // gap 8, buttons 84, x ends at 192, width 192.
    layout.width = x - gap + pad;
    layout.height = u;
    return layout;
}

const Button* FindInkActionButton(const BarLayout& layout, InkAction action) noexcept {
    for (const Button& b : layout.buttons) {
        if (b.id == IdOf(action))
            return &b;
    }
    return nullptr;
}

void InkActionsBar::Layout(int h, int dpi) {
    ApplyLayout(ComputeInkActionsLayout(BarUnit(h, dpi)));
    // The fresh buttons start undimmed, so the flags must be applied again after each layout.
    ApplyAvailability();
}

void InkActionsBar::SetAvailable(bool undo, bool redo) {
    if (undo == canUndo && redo == canRedo)
        return;
    canUndo = undo;
    canRedo = redo;
    ApplyAvailability();
    Redraw();
}

void InkActionsBar::OnButtonClicked(int id) {
    for (InkAction action : {InkAction::Undo, InkAction::Redo}) {
        // Availability is tested here too, so a click on a dimmed button does nothing.
        if (id == IdOf(action) && Available(action) && onAction)
            onAction(action);
    }
}

void InkActionsBar::ApplyAvailability() noexcept {
    for (Button& b : buttons)
        b.dimmed = !Available(b.id == IdOf(InkAction::Undo) ? InkAction::Undo : InkAction::Redo);
}

}  // namespace tpt

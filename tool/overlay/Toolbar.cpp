/*
 * Places the tool, board and exit buttons in a row, keeps their lit state and passes clicks on as
 * commands. IdOf and CommandOf convert between commands and button ids for layout, lookup,
 * selection and clicks alike. The selected tool and the board light are held apart from the
 * buttons, and ApplySelection writes them onto the buttons after each change or new layout.
 */
#include "tool/overlay/Toolbar.h"

#include <algorithm>

namespace tpt {

namespace {

// Button ids are the commands, offset so that 0 stays "no button".
int IdOf(ToolbarCommand command) noexcept {
    return static_cast<int>(command) + 1;
}

// Takes Pointer as the lowest command and EndShow as the highest; clicks on a command outside that
// range would be dropped. On false, command is left unset, so callers must test the result first.
bool CommandOf(int id, ToolbarCommand& command) noexcept {
    if (id < IdOf(ToolbarCommand::Pointer) || id > IdOf(ToolbarCommand::EndShow))
        return false;
    command = static_cast<ToolbarCommand>(id - 1);
    return true;
}

}  // namespace

// With u = 100 the buttons are 84 wide and start at 8, 100, 192 and 284. The exit button starts at
// 386 instead of 376, and the width is 478.
ToolbarLayout ComputeToolbarLayout(int u) {
    const int pad = static_cast<int>(u * 0.08);
    const int gap = std::max(3, pad);
    const int b = static_cast<int>(u * 0.84);
    const int top = (u - b) / 2;
    ToolbarLayout layout;
    int x = pad;
    auto add = [&](ToolbarCommand command, Glyph glyph) {
        Button button;
        button.rect = RECT{x, top, x + b, top + b};
        button.id = IdOf(command);
        button.glyph = glyph;
        layout.buttons.push_back(button);
        x += b + gap;
        return button.rect;
    };
    add(ToolbarCommand::Pointer, GlyphPointer);
    layout.penAnchor = add(ToolbarCommand::Pen, GlyphPen);
    layout.eraserAnchor = add(ToolbarCommand::Eraser, GlyphEraser);
    add(ToolbarCommand::Board, GlyphBoard);
    x += static_cast<int>(u * 0.1);  // the exit button stands a little apart
    add(ToolbarCommand::EndShow, GlyphExit);
    layout.cornerRadius = BarCornerRadius(u);
    layout.width = x - gap + pad;
    layout.height = u;
    return layout;
}

const Button* FindToolbarButton(const BarLayout& layout, ToolbarCommand command) noexcept {
    for (const Button& b : layout.buttons) {
        if (b.id == IdOf(command))
            return &b;
    }
    return nullptr;
}

void Toolbar::Layout(int h, int dpi) {
    ToolbarLayout layout = ComputeToolbarLayout(BarUnit(h, dpi));
    // The anchors are copied out before the layout is moved from.
    penAnchor = layout.penAnchor;
    eraserAnchor = layout.eraserAnchor;
    ApplyLayout(std::move(layout));
    ApplySelection();
}

// For the board or exit command the former tool stays lit.
void Toolbar::SetSelectedTool(ToolbarCommand tool) {
    if (tool == ToolbarCommand::EndShow || tool == ToolbarCommand::Board)
        return;  // not a tool
    selected = tool;
    ApplySelection();
    Redraw();
}

void Toolbar::SetBoardLit(bool on) {
    if (on == boardLit)
        return;
    boardLit = on;
    ApplySelection();
    Redraw();
}

void Toolbar::OnButtonClicked(int id) {
    ToolbarCommand command;
    if (CommandOf(id, command) && onCommand)
        onCommand(command);
}

void Toolbar::ApplySelection() noexcept {
    // Two buttons can be lit at once, such as the pen and the board while drawing on it.
    for (Button& b : buttons)
        b.selected = b.id == IdOf(selected) || (boardLit && b.id == IdOf(ToolbarCommand::Board));
}

}  // namespace tpt

#pragma once
// The main bar: pointer, pen, eraser, board and end-the-show buttons.

#include "tool/overlay/ButtonBar.h"

#include <functional>

namespace tpt {

// What a tool bar button asks for. The first three are also the tools the
// bar shows as selected; the board's button is lit while the board is up.
enum class ToolbarCommand { Pointer, Pen, Eraser, Board, EndShow };

struct ToolbarLayout : BarLayout {
    RECT penAnchor{0, 0, 0, 0};
    RECT eraserAnchor{0, 0, 0, 0};
};

// Buttons and size of the tool bar for unit u (nothing selected).
ToolbarLayout ComputeToolbarLayout(int u);
// The button of a command in a tool bar layout; null if it has none.
const Button* FindToolbarButton(const BarLayout& layout, ToolbarCommand command) noexcept;

class Toolbar : public ButtonBar {
  public:
    void Layout(int h, int dpi);
    // Lights the button of the tool in use (Pointer, Pen or Eraser).
    void SetSelectedTool(ToolbarCommand tool);
    ToolbarCommand SelectedTool() const noexcept { return selected; }
    // Lights the board's button (besides the tool's).
    void SetBoardLit(bool on);
    bool BoardLit() const noexcept { return boardLit; }
    // The buttons the pen and eraser panels open next to, in bar pixels.
    RECT PenAnchor() const noexcept { return penAnchor; }
    RECT EraserAnchor() const noexcept { return eraserAnchor; }

    std::function<void(ToolbarCommand)> onCommand;

  protected:
    void OnButtonClicked(int id) override;

  private:
    void ApplySelection() noexcept;

    ToolbarCommand selected = ToolbarCommand::Pointer;
    bool boardLit = false;
    RECT penAnchor{0, 0, 0, 0};
    RECT eraserAnchor{0, 0, 0, 0};
};

}  // namespace tpt

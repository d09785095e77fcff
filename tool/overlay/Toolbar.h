#pragma once
// The main bar: pointer, pen, eraser and end-the-show buttons.

#include "tool/ink/InkMode.h"
#include "tool/overlay/ButtonBar.h"

namespace tpt {

struct ToolbarLayout : BarLayout {
    RECT penAnchor{0, 0, 0, 0};
    RECT eraserAnchor{0, 0, 0, 0};
};

// Buttons and size of the tool bar for unit u (flags all false).
ToolbarLayout ComputeToolbarLayout(int u);

class Toolbar : public ButtonBar {
  public:
    void Layout(int h, int dpi);
    void SetMode(InkMode newMode);

    InkMode mode = InkMode::None;
    RECT penAnchor{0, 0, 0, 0};
    RECT eraserAnchor{0, 0, 0, 0};

  private:
    void ApplyModeFlags() noexcept;
};

}  // namespace tpt

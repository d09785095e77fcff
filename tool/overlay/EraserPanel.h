#pragma once
// Pop-up with one slide-to-confirm control that clears the current page.

#include "tool/overlay/Panel.h"

#include <functional>

namespace tpt {

// Track and size of the eraser panel for unit u.
struct EraserPanelLayout {
    RECT track{0, 0, 0, 0};
    int width = 0;
    int height = 0;
    int cornerRadius = 0;
};
EraserPanelLayout ComputeEraserPanelLayout(int u);

// The circular knob on a track: diameter, margin and travel, in pixels.
struct KnobGeometry {
    float diameter = 0;
    float margin = 0;
    float travel = 0;
    float left = 0;  // knob's left edge at the given progress
    float top = 0;
};
KnobGeometry ComputeKnob(const RECT& track, float progress) noexcept;
// Progress (0 to 1) that puts the knob's centre under x.
float KnobProgressForX(const RECT& track, int x) noexcept;
// Released at or beyond this progress, the swipe clears the page.
constexpr float kClearThreshold = 0.94f;

class EraserPanel : public Panel {
  public:
    void Layout(int h, int dpi);
    void Reset();
    void PrepareToOpen(int h, int dpi) override {
        Reset();
        Layout(h, dpi);
    }
    void ProgressFromX(int px);
    // The knob goes back and nothing is cleared.
    void EndSwipeUnfinished();

    std::function<void()> onCleared;
    bool dragging = false;
    float progress = 0.0f;
    bool cleared = false;
    RECT track{0, 0, 0, 0};

  protected:
    void Paint(Gdiplus::Graphics& graphics, const RECT& clip) override;
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void OnButtonClicked(int) override {}  // a swipe, not buttons
};

}  // namespace tpt

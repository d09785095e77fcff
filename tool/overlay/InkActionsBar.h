#pragma once
// The small bar beside the tool bar with 撤销 (undo) and 重做 (redo) for the
// shown slide's ink. A button is dimmed while there is nothing for it to do.

#include "tool/overlay/ButtonBar.h"

#include <functional>

namespace tpt {

enum class InkAction { Undo, Redo };

// Buttons and size of the bar for unit u: as high as the tool bar, its buttons
// the tool bar's size and spacing.
BarLayout ComputeInkActionsLayout(int u);
// The button of an action in the layout; null if it has none.
const Button* FindInkActionButton(const BarLayout& layout, InkAction action) noexcept;

class InkActionsBar : public ButtonBar {
  public:
    void Layout(int h, int dpi);
    // Dims the buttons with nothing to do; repaints only when that changes.
    void SetAvailable(bool canUndo, bool canRedo);
    bool Available(InkAction action) const noexcept {
        return action == InkAction::Undo ? canUndo : canRedo;
    }

    std::function<void(InkAction)> onAction;

  protected:
    void OnButtonClicked(int id) override;

  private:
    void ApplyAvailability() noexcept;

    bool canUndo = false;
    bool canRedo = false;
};

}  // namespace tpt

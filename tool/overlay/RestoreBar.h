#pragma once
// The bar above the tool bar when a show of a presentation with kept ink
// starts: "恢复批注（N 页）" puts the kept ink back on its slides, "回到第 K 页"
// goes back to where the last show ended, ✕ closes the bar. A button that has
// done its job leaves the bar.

#include "tool/overlay/ButtonBar.h"

#include <functional>
#include <string>

namespace tpt {

enum class RestoreAction { Restore, GoBack, Close };

// What the bar offers; 0 leaves that button out.
struct RestoreChoices {
    int pages = 0;     // kept pages that can be put back
    int position = 0;  // where the last show ended
    bool Any() const noexcept { return pages > 0 || position > 0; }
    friend bool operator==(const RestoreChoices&, const RestoreChoices&) = default;
};

std::wstring RestoreButtonText(int pages);
std::wstring GoBackButtonText(int position);

// Buttons and size for unit u: the text buttons as wide as their text, ✕ last.
BarLayout ComputeRestoreBarLayout(int u, const RestoreChoices& choices);
// The action of a button of the layout's; Close for an unknown id.
RestoreAction RestoreActionOf(int id) noexcept;

class RestoreBar : public ButtonBar {
  public:
    void Layout(int h, int dpi);
    void SetChoices(const RestoreChoices& choices);
    const RestoreChoices& Choices() const noexcept { return choices; }

    std::function<void(RestoreAction)> onAction;

  protected:
    void OnButtonClicked(int id) override;
    void Paint(Gdiplus::Graphics& graphics, const RECT& clip) override;

  private:
    RestoreChoices choices;
    int unit = 0;
};

}  // namespace tpt

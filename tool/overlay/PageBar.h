#pragma once
// Previous page, page label and next page.

#include "tool/overlay/ButtonBar.h"

#include <string>

namespace tpt {

// Buttons and size of a page bar for unit u.
BarLayout ComputePageBarLayout(int u);
// "第 ? 页", "第 4 页" or "第 4/20 页".
std::wstring PageLabelText(int page, int count);

class PageBar : public ButtonBar {
  public:
    void Layout(int h, int dpi);
    void SetPage(int newPage, int newCount);
    std::wstring PageLabelText() const { return tpt::PageLabelText(page, count); }

    int page = 0;
    int count = 0;

  protected:
    void Paint(Gdiplus::Graphics& graphics, const RECT& clip) override;
};

}  // namespace tpt

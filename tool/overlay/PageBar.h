#pragma once
// Previous page, page label and next page.

#include "tool/overlay/ButtonBar.h"

#include <functional>
#include <string>

namespace tpt {

// What a page bar button asks for: turn back, turn on, or correct the page number.
enum class PageBarCommand { Previous, Next, Label };

// Buttons and size of a page bar for unit u.
BarLayout ComputePageBarLayout(int u);
// The button of a command in a page bar layout; null if it has none.
const Button* FindPageBarButton(const BarLayout& layout, PageBarCommand command) noexcept;
// "第 ? 页", "第 4 页" or "第 4/20 页".
std::wstring PageLabelText(int page, int count);
// The board's page: "白板 2/3".
std::wstring BoardLabelText(int page, int count);
// The label while the show's pages cannot be turned from the tool.
inline constexpr wchar_t kPagesBlockedText[] = L"无法翻页";

class PageBar : public ButtonBar {
  public:
    void Layout(int h, int dpi);
    void SetPage(int newPage, int newCount);
    // The board's page instead of the slide's, until the next SetPage.
    void SetBoardPage(int newPage, int newCount);
    bool ShowsBoard() const noexcept { return board; }
    // The show takes no page keys from the tool: the label says so and the
    // turn buttons are dimmed (the board's pages still turn).
    void SetBlocked(bool on);
    bool Blocked() const noexcept { return blocked; }
    std::wstring PageLabelText() const {
        if (board)
            return BoardLabelText(page, count);
        return blocked ? kPagesBlockedText : tpt::PageLabelText(page, count);
    }

    int Page() const noexcept { return page; }
    int Count() const noexcept { return count; }

    std::function<void(PageBarCommand)> onCommand;

  protected:
    void Paint(Gdiplus::Graphics& graphics, const RECT& clip) override;
    void OnButtonClicked(int id) override;

  private:
    void ShowLabel(int newPage, int newCount, bool onBoard);
    void ApplyBlocked() noexcept;

    int page = 0;
    int count = 0;
    bool board = false;
    bool blocked = false;
};

}  // namespace tpt

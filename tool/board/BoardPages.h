#pragma once
// Which of the board's pages is shown and how many there are. The pages are
// the ink document's (BoardPage keys); this counts them: turning on from the
// last page adds one at the end, turning back from the first stays there.

#include <cstdint>

#include "tool/ink/PageKey.h"

namespace tpt {

class BoardPages {
  public:
    int32_t Current() const noexcept { return current; }
    int32_t Count() const noexcept { return count; }
    PageKey CurrentKey() const noexcept { return BoardPage(current); }

    // On to the next page; from the last, a new one after it.
    void Next() noexcept;
    // Back to the previous page; false on the first, which stays.
    bool Previous() noexcept;
    // Pages up to this one exist already (ink put back from the kept file).
    void Cover(int32_t page) noexcept;
    // A new show: one empty page.
    void Reset() noexcept { *this = BoardPages{}; }

  private:
    int32_t current = 1;
    int32_t count = 1;
};

}  // namespace tpt

/*
 * Applies commands to the shown page's history and reports whether anything changed.
 */
#include "tool/ink/PageHistory.h"

namespace tpt {

bool PageHistory::Show(PageKey newPage) noexcept {
    if (newPage == page)
        return false;
    page = newPage;
    return true;
}

bool PageHistory::Rebind(PageKey from, PageKey to) {
    if (!ink.Rebind(from, to) || page != from)
        return false;
    page = to;
    return true;
}

bool PageHistory::FinishErase() {
    if (!ink.Erasing())
        return false;
    ink.FinishErase();
    return true;
}

void PageHistory::UndoTo(uint64_t mark) {
    // A failed Revert also ends the loop, so it cannot spin on a step that stays.
    while (ink.NewestMark(page) > mark && ink.Revert(page)) {
    }
    ink.Undo(page);
}

}  // namespace tpt

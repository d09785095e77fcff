#pragma once
// The page the canvas shows and what its commands do to that page's history: undo and
// redo, clearing, the two-finger tap's undo, the erasers' drag closed as one step, the
// page's ink rebound to another key. Each says whether it changed anything; the canvas
// then ends its pointers, shows the page afresh and tells of the history. No window.

#include "tool/ink/InkDocument.h"
#include "tool/ink/PageKey.h"

#include <cstdint>

namespace tpt {

class PageHistory {
  public:
    explicit PageHistory(InkDocument& ink) noexcept : ink(ink) {}

    PageKey Page() const noexcept { return page; }
    // Shows another page: false when it is the one shown.
    bool Show(PageKey newPage) noexcept;
    // The ink drawn under from belongs to to (see InkDocument::Rebind): true when the
    // page shown was from, and is to now.
    bool Rebind(PageKey from, PageKey to);

    bool CanUndo() const noexcept { return ink.CanUndo(page); }
    bool CanRedo() const noexcept { return ink.CanRedo(page); }
    // The newest step of the page shown (see InkDocument::NewestMark).
    uint64_t Mark() const noexcept { return ink.NewestMark(page); }

    // The drag of the erasers becomes one step: false when none was open.
    bool FinishErase();
    // The page shown's newest step taken back, or made again: false when there is none.
    bool Undo() { return ink.Undo(page); }
    bool Redo() { return ink.Redo(page); }
    // What came after mark is taken back and forgotten (what a two-finger tap drew or
    // erased itself), then one step more is undone.
    void UndoTo(uint64_t mark);
    // Clears the page shown (one undoable step): false when it had no ink.
    bool Clear() { return ink.ClearPage(page); }

  private:
    InkDocument& ink;
    PageKey page = PositionPage(1);
};

}  // namespace tpt

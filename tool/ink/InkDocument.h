#pragma once
// The ink of a show's slides, with no window: each page's strokes in drawing
// order and its undo history, and the changes the canvas and the App make to
// them (a stroke begun, one eraser drag, a page cleared, strokes put back from
// the kept file). Every change of a page is one step of that page's history.
// Strokes are kept in slide units (see SlideMapping.h).

#include "tool/ink/EraseStepBuilder.h"
#include "tool/ink/InkGeometry.h"
#include "tool/ink/InkHistory.h"
#include "tool/ink/PageKey.h"
#include "tool/ink/PageStroke.h"
#include "tool/ink/SlideMapping.h"
#include "tool/ink/Stroke.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace tpt {

class InkDocument {
  public:
    InkDocument() = default;
    InkDocument(const InkDocument&) = delete;
    InkDocument& operator=(const InkDocument&) = delete;

    // Null when the page has no entry.
    const StrokeList* Strokes(PageKey page) const;
    // For drawing: a stroke builds its outline on first use. Changes of the list
    // go through the operations below.
    StrokeList* Strokes(PageKey page) { return List(page); }
    // The pages that have strokes, in key order.
    std::vector<PageKey> InkedPages() const;
    // Grows with every change of any page's ink, a stroke's new point included.
    uint64_t Revision() const noexcept { return revision; }

    // Appends a stroke being drawn to the page: one step. Its serial.
    uint64_t BeginStroke(PageKey page, Stroke stroke);
    // The page's stroke of that serial, for the pointer drawing it; null when
    // it is gone (cut, cleared, undone).
    Stroke* DrawnStroke(PageKey page, uint64_t serial);
    // The stroke being drawn was not meant (a palm's, a sleeve's): it goes with its
    // step, as if never drawn. False when it is not there any more.
    bool Withdraw(PageKey page, uint64_t serial);
    // A stroke DrawnStroke gave was changed (a point added, a line moved).
    void StrokeChanged() noexcept { ++revision; }
    // The stroke of that serial gives way to another in its place (the smart pen's
    // figure for the stroke drawn): one step, whose undo gives the stroke back. The
    // new stroke's serial; 0, changing nothing, when the page has no such stroke.
    uint64_t ReplaceStroke(PageKey page, uint64_t serial, Stroke stroke);

    // Cuts the page's strokes under the eraser rectangle (centre cx, cy, half
    // extents ax, ay) as part of the drag in progress; the strokes it cut are
    // destroyed. The area of the strokes it changed, or nothing.
    std::optional<InkRect> EraseAt(PageKey page, float cx, float cy, float ax, float ay);
    // The drag is over: what it changed becomes one step of its page.
    void FinishErase();
    bool Erasing() const noexcept { return eraseStep.Open(); }

    // The strokes go into the page's history, where an undo finds them again.
    // False when the page had none.
    bool ClearPage(PageKey page);
    // Every page and all history.
    void ClearAll();
    // Puts strokes under the page's own as one step (ink restored from the
    // kept file goes under what was drawn since). False when there were none.
    bool AddStrokes(PageKey page, std::vector<Stroke> strokes);

    bool Undo(PageKey page);
    bool Redo(PageKey page);
    // Undoes the newest step and forgets it (see InkHistory::Revert).
    bool Revert(PageKey page);
    bool CanUndo(PageKey page) const noexcept;
    bool CanRedo(PageKey page) const noexcept;
    uint64_t NewestMark(PageKey page) const noexcept;

    // The ink drawn under from belongs to to (a read named the slide shown at
    // that position). A page to had no ink: from becomes it, history and all;
    // else from's strokes are added to it as one step. True when from had a
    // page.
    bool Rebind(PageKey from, PageKey to);

    // The slide units changed from one mapping to another (the slide's place
    // became known): every stroke of the pages that pass keep, those their
    // histories hold included, goes to the units that draw it on the same
    // pixels, its width with it.
    template <typename Keep>
    void CarryStrokes(const SlideMapping& from, const SlideMapping& to, Keep keep) {
        for (const auto& [key, number] : numbers) {
            if (keep(key))
                CarryPage(number, from, to);
        }
    }

  private:
    // Pages are numbered in the history; the number stays when a page is rebound.
    int NumberOf(PageKey page) const noexcept;
    int OpenPage(PageKey page);
    StrokeList* List(PageKey page);
    void CarryPage(int number, const SlideMapping& from, const SlideMapping& to);

    std::map<PageKey, int> numbers;
    std::map<int, StrokeList> pages;
    InkHistory history;
    EraseStepBuilder eraseStep;
    PageKey erasePage;
    int nextNumber = 1;
    uint64_t nextSerial = 1;
    uint64_t revision = 0;
};

// The union of the boxes; an empty a takes b.
InkRect Union(const InkRect& a, const InkRect& b) noexcept;

}  // namespace tpt

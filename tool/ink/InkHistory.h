#pragma once
// Undo and redo of each page's ink. Every change of a page's list is one step;
// undo puts the list back as it was before the step (the same strokes with the
// same serials, so they draw the same pixels), redo makes the change again, and
// a new step drops whatever could be redone. A page keeps at most kMaxSteps
// steps to undo; the oldest go first.

#include "tool/ink/InkStep.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

namespace tpt {

class InkHistory {
  public:
    static constexpr size_t kMaxSteps = 100;

    // Records a step already made on the page's list. An empty step records nothing.
    void Record(int page, InkStep step);
    // False, changing nothing, when there is no step or the list does not hold
    // what the step left in it.
    bool Undo(int page, StrokeList& list);
    bool Redo(int page, StrokeList& list);
    // Undoes the page's newest step and forgets it: it cannot be redone. What
    // could be redone before that step was recorded can be again (a gesture
    // takes back the ink it made by the way).
    bool Revert(int page, StrokeList& list);
    // Takes the stroke of that serial out of the list as if it had never been drawn:
    // the step that appended it goes, and the places the later steps hold are moved
    // up past it. False, changing nothing, when the stroke is not in the list or its
    // step is not one of the page's steps to undo.
    bool Withdraw(int page, StrokeList& list, uint64_t serial);
    void Clear() noexcept { pages.clear(); }
    // Every stroke the page's steps hold off the list (for an undo or a redo to
    // put back), for a change of the units they are in.
    template <typename Visit>
    void ForEachHeldStroke(int page, Visit visit) {
        auto it = pages.find(page);
        if (it == pages.end())
            return;
        auto steps = [&](auto& done) {
            for (Done& d : done) {
                for (std::vector<InkEntry>* entries : {&d.step.removed, &d.step.added}) {
                    for (InkEntry& entry : *entries) {
                        if (entry.stroke)
                            visit(*entry.stroke);
                    }
                }
            }
        };
        steps(it->second.undo);
        steps(it->second.redo);
        steps(it->second.dropped);
    }
    // The page is gone: its steps go with it.
    void Forget(int page) noexcept { pages.erase(page); }

    bool CanUndo(int page) const noexcept { return UndoCount(page) > 0; }
    bool CanRedo(int page) const noexcept { return RedoCount(page) > 0; }
    size_t UndoCount(int page) const noexcept;
    size_t RedoCount(int page) const noexcept;
    // Increases with every recorded step; the mark of the page's newest step to
    // undo, 0 when it has none. Lets a gesture find the steps it made itself.
    uint64_t NewestMark(int page) const noexcept;

  private:
    struct Done {
        uint64_t mark = 0;
        InkStep step;
    };
    struct PageHistory {
        std::deque<Done> undo;   // newest last
        std::vector<Done> redo;  // next to redo last
        // The redo list the step with mark droppedBy dropped, for Revert.
        std::vector<Done> dropped;
        uint64_t droppedBy = 0;
    };

    static bool TakeBack(PageHistory& h, StrokeList& list);
    static void ForgetDropped(PageHistory& h) noexcept;

    std::map<int, PageHistory> pages;
    uint64_t nextMark = 1;
};

}  // namespace tpt

/*
 * Each page's steps move between an undo deque and a redo vector, both with the newest at the
 * back, while the strokes themselves travel between the page's list and the step entries. Undo,
 * Redo and Revert first take out what the list should hold, which checks every place and serial
 * before anything moves, and only then put the other side back. Marks come from one counter shared
 * by all pages and tie a step to the redo list it dropped, so that Revert and Withdraw can bring
 * that list back.
 */
#include "tool/ink/InkHistory.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace tpt {

void InkHistory::Record(int page, InkStep step) {
    if (step.Empty())
        return;
    PageHistory& h = pages[page];
    // Marks start at 1, which leaves 0 free to mean no step, both in droppedBy and in NewestMark.
    const uint64_t mark = nextMark++;
    // With nothing to redo, an older dropped list stays with its own mark, so reverting this step
    // and then that older one still restores it.
    if (!h.redo.empty()) {
        h.dropped = std::move(h.redo);
        h.droppedBy = mark;
    }
    h.redo.clear();
    h.undo.push_back({mark, std::move(step)});
    while (h.undo.size() > kMaxSteps)
        h.undo.pop_front();
}

void InkHistory::ForgetDropped(PageHistory& h) noexcept {
    h.dropped.clear();
    h.droppedBy = 0;
}

bool InkHistory::TakeBack(PageHistory& h, StrokeList& list) {
    if (h.undo.empty())
        return false;
    Done& done = h.undo.back();
    // The places in added count in the list after the step and those in removed in the list before
    // it, so added has to come out first.
    if (!TakeOut(list, done.step.added))
        return false;
    PutBack(list, done.step.removed);
    h.redo.push_back(std::move(done));
    h.undo.pop_back();
    return true;
}

bool InkHistory::Undo(int page, StrokeList& list) {
    auto it = pages.find(page);
    if (it == pages.end() || !TakeBack(it->second, list))
        return false;
    ForgetDropped(it->second);
    return true;
}

bool InkHistory::Redo(int page, StrokeList& list) {
    auto it = pages.find(page);
    if (it == pages.end() || it->second.redo.empty())
        return false;
    PageHistory& h = it->second;
    Done& done = h.redo.back();
    if (!TakeOut(list, done.step.removed))
        return false;
    PutBack(list, done.step.added);
    h.undo.push_back(std::move(done));
    h.redo.pop_back();
    ForgetDropped(h);
    return true;
}

bool InkHistory::Revert(int page, StrokeList& list) {
    auto it = pages.find(page);
    if (it == pages.end())
        return false;
    PageHistory& h = it->second;
    const uint64_t mark = h.undo.empty() ? 0 : h.undo.back().mark;
    if (!TakeBack(h, list))
        return false;
    // TakeBack has just pushed the undone step here; discarding it is what sets Revert apart from
    // Undo.
    h.redo.pop_back();
    if (mark == h.droppedBy) {
        // The list is as it was before that step: what was redoable then is again.
        h.redo = std::move(h.dropped);
        ForgetDropped(h);
    }
    return true;
}

bool InkHistory::Withdraw(int page, StrokeList& list, uint64_t serial) {
    auto it = pages.find(page);
    if (it == pages.end())
        return false;
    PageHistory& h = it->second;
    auto entry = std::find_if(list.begin(), list.end(),
                              [serial](const PageStroke& s) { return s.serial == serial; });
    auto step = std::find_if(h.undo.rbegin(), h.undo.rend(), [serial](const Done& d) {
        return d.step.removed.empty() && d.step.added.size() == 1 &&
               d.step.added[0].serial == serial;
    });
    if (entry == list.end() || step == h.undo.rend())
        return false;
    // Walking back from the list as it is, the stroke's place in the list after each
    // later step and before it; places beyond it move up by one.
    size_t at = static_cast<size_t>(entry - list.begin());
    // For example, a stroke at place 2 after a step that removed place 0 stood at 3 before it; a
    // removed entry at place 4 then becomes 3. The running count needs removed in ascending order.
    for (auto later = h.undo.rbegin(); later != step; ++later) {
        std::vector<InkEntry>& added = later->step.added;
        std::vector<InkEntry>& removed = later->step.removed;
        size_t before = at;
        for (const InkEntry& e : added)
            before -= e.index < at ? 1 : 0;
        for (const InkEntry& e : removed)
            before += e.index <= before ? 1 : 0;
        for (InkEntry& e : added)
            e.index -= e.index > at ? 1 : 0;
        for (InkEntry& e : removed)
            e.index -= e.index > before ? 1 : 0;
        at = before;
    }
    if (step->step.added[0].index != at)
        return false;
    const bool newest = step == h.undo.rbegin();
    if (h.droppedBy == step->mark) {
        // The stroke dropped what could be redone; with it gone that can be again,
        // as long as nothing came after it.
        if (newest)
            h.redo = std::move(h.dropped);
        ForgetDropped(h);
    }
    // A reverse iterator's base() is one element further on, so it takes std::next to make the
    // forward iterator name this same step.
    h.undo.erase(std::next(step).base());
    list.erase(entry);
    return true;
}

size_t InkHistory::UndoCount(int page) const noexcept {
    auto it = pages.find(page);
    return it == pages.end() ? 0 : it->second.undo.size();
}

size_t InkHistory::RedoCount(int page) const noexcept {
    auto it = pages.find(page);
    return it == pages.end() ? 0 : it->second.redo.size();
}

uint64_t InkHistory::NewestMark(int page) const noexcept {
    auto it = pages.find(page);
    return it == pages.end() || it->second.undo.empty() ? 0 : it->second.undo.back().mark;
}

}  // namespace tpt

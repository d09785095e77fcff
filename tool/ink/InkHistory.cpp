#include "tool/ink/InkHistory.h"

#include <utility>

namespace tpt {

void InkHistory::Record(int page, InkStep step) {
    if (step.Empty())
        return;
    PageHistory& h = pages[page];
    h.redo.clear();
    h.undo.push_back({nextMark++, std::move(step)});
    while (h.undo.size() > kMaxSteps)
        h.undo.pop_front();
}

bool InkHistory::Undo(int page, StrokeList& list) {
    auto it = pages.find(page);
    if (it == pages.end() || it->second.undo.empty())
        return false;
    Done& done = it->second.undo.back();
    if (!TakeOut(list, done.step.added))
        return false;
    PutBack(list, done.step.removed);
    it->second.redo.push_back(std::move(done));
    it->second.undo.pop_back();
    return true;
}

bool InkHistory::Redo(int page, StrokeList& list) {
    auto it = pages.find(page);
    if (it == pages.end() || it->second.redo.empty())
        return false;
    Done& done = it->second.redo.back();
    if (!TakeOut(list, done.step.removed))
        return false;
    PutBack(list, done.step.added);
    it->second.undo.push_back(std::move(done));
    it->second.redo.pop_back();
    return true;
}

bool InkHistory::Revert(int page, StrokeList& list) {
    if (!Undo(page, list))
        return false;
    pages[page].redo.pop_back();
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

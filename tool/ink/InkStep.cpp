#include "tool/ink/InkStep.h"

#include <utility>

namespace tpt {

InkStep AppendStep(const StrokeList& list) {
    InkStep step;
    if (!list.empty())
        step.added.push_back({list.size() - 1, list.back().serial, std::nullopt});
    return step;
}

InkStep ClearStep(StrokeList& list) {
    InkStep step;
    step.removed.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i)
        step.removed.push_back({i, list[i].serial, std::move(list[i].stroke)});
    list.clear();
    return step;
}

bool TakeOut(StrokeList& list, std::vector<InkEntry>& entries) {
    for (const InkEntry& e : entries) {
        if (e.index >= list.size() || list[e.index].serial != e.serial)
            return false;
    }
    // From the back, so that the places still to take stay where they were.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        it->stroke.emplace(std::move(list[it->index].stroke));
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(it->index));
    }
    return true;
}

void PutBack(StrokeList& list, std::vector<InkEntry>& entries) {
    // From the front: each place counts the strokes put back before it.
    for (InkEntry& e : entries) {
        if (!e.stroke)
            continue;
        const size_t at = e.index < list.size() ? e.index : list.size();
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(at),
                    PageStroke{e.serial, std::move(*e.stroke)});
        e.stroke.reset();
    }
}

}  // namespace tpt

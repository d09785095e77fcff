/*
 * Turns the order of serials noted at Begin, and the changes reported since, into one step in
 * which removed strokes carry their old index and added ones their index in the final list, so
 * Finish must come after the last change.
 */
#include "tool/ink/EraseStepBuilder.h"

#include <utility>

namespace tpt {

void EraseStepBuilder::Begin(const StrokeList& list) {
    if (open)
        return;
    open = true;
    before.clear();
    before.reserve(list.size());
    for (const PageStroke& entry : list)
        before.push_back(entry.serial);
}

void EraseStepBuilder::Removed(PageStroke&& entry) {
    // A fragment of this very drag cut again was never in the list before it.
    if (created.erase(entry.serial) != 0)
        return;
    removed.emplace(entry.serial, std::move(entry.stroke));
}

void EraseStepBuilder::Created(uint64_t serial) {
    created.insert(serial);
}

InkStep EraseStepBuilder::Finish(const StrokeList& list) {
    InkStep step;
    if (open) {
        // Walks the old order, so removed strokes enter the step by rising index, and stops once
        // each is placed. With before 5, 7, 9 and only 7 removed, it records index 1 and never
        // looks up 9.
        for (size_t i = 0; i < before.size() && step.removed.size() < removed.size(); ++i) {
            auto it = removed.find(before[i]);
            if (it != removed.end())
                step.removed.push_back({i, it->first, std::move(it->second)});
        }
        if (!created.empty()) {
            for (size_t i = 0; i < list.size(); ++i) {
                if (created.count(list[i].serial))
                    step.added.push_back({i, list[i].serial, std::nullopt});
            }
        }
    }
    Abandon();
    return step;
}

void EraseStepBuilder::Abandon() noexcept {
    open = false;
    before.clear();
    removed.clear();
    created.clear();
}

}  // namespace tpt

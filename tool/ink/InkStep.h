#pragma once
// One undoable change of a page's ink list: the strokes it took out, at their
// places in the list before it, and the strokes it put in, at their places in
// the list after it. Strokes it left alone keep their order and are not held.

#include "tool/ink/PageStroke.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tpt {

struct InkEntry {
    size_t index = 0;
    uint64_t serial = 0;
    // Held only while the stroke is off the page: a removed stroke while the step
    // is done, an added one while it is undone.
    std::optional<Stroke> stroke;
};

struct InkStep {
    std::vector<InkEntry> removed;  // ascending index
    std::vector<InkEntry> added;    // ascending index
    bool Empty() const noexcept { return removed.empty() && added.empty(); }
};

// The step of a stroke appended at the end of list (already there).
InkStep AppendStep(const StrokeList& list);
// Empties list into the step of clearing it.
InkStep ClearStep(StrokeList& list);

// Takes the entries' strokes out of list (their indexes are places in list) and
// holds them in the entries. False, changing nothing, when list does not hold
// those serials at those places.
bool TakeOut(StrokeList& list, std::vector<InkEntry>& entries);
// Puts the held strokes back at their places.
void PutBack(StrokeList& list, std::vector<InkEntry>& entries);

}  // namespace tpt

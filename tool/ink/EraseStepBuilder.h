#pragma once
// Gathers one eraser drag, press to release, into a single undo step. The
// strokes the drag cut or removed are kept (moved, not copied) together with
// their places in the list as it was before the drag; the fragments it left
// are found by serial at the end. Strokes the drag did not touch cost nothing.

#include "tool/ink/InkStep.h"

#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace tpt {

class EraseStepBuilder {
  public:
    bool Open() const noexcept { return open; }
    // Before the drag's first change of list; later calls while open do nothing.
    void Begin(const StrokeList& list);
    // A stroke of the list taken out by the drag.
    void Removed(PageStroke&& entry);
    // A fragment the drag put into the list.
    void Created(uint64_t serial);
    // The step of the whole drag on list as it is now; the builder is closed.
    InkStep Finish(const StrokeList& list);
    void Abandon() noexcept;

  private:
    bool open = false;
    std::vector<uint64_t> before;
    std::map<uint64_t, Stroke> removed;
    std::set<uint64_t> created;
};

}  // namespace tpt

#pragma once
// A stroke owned by a page's ink list, with the serial that drawing pointers and
// the undo history know it by. Serials are never reused, so nothing can reach a
// stroke that has been destroyed or one that merely took its place.

#include "tool/ink/Stroke.h"

#include <cstdint>
#include <vector>

namespace tpt {

struct PageStroke {
    uint64_t serial = 0;
    Stroke stroke;
};
// One page's ink in drawing order, oldest first.
using StrokeList = std::vector<PageStroke>;

}  // namespace tpt

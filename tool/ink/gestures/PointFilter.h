#pragma once
// The points a pointer's moves give, less those too close to the last one taken:
// a pen sample a pixel away adds nothing to a stroke but its cost.

#include "tool/ink/InkGeometry.h"

#include <cmath>
#include <optional>

namespace tpt {

class PointFilter {
  public:
    // Points closer than this (|dx| + |dy|, canvas pixels) to the last one taken go.
    static constexpr float kMinDistance = 1.5f;

    // True, taking it as the last one, when at is far enough from the last one taken.
    bool Accept(InkPoint at) noexcept {
        if (last && std::fabs(at.y - last->y) + std::fabs(at.x - last->x) < kMinDistance)
            return false;
        last = at;
        return true;
    }
    void Take(InkPoint at) noexcept { last = at; }
    void Reset() noexcept { last.reset(); }

  private:
    std::optional<InkPoint> last;
};

}  // namespace tpt

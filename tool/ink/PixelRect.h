#pragma once
// Between the ink's float rectangles in canvas pixels and the window's whole pixels.

#include "tool/ink/InkGeometry.h"

#include <windows.h>

#include <cmath>

namespace tpt {

// Whole pixels covering the float rectangle grown by margin.
inline RECT CoveringRect(const InkRect& r, float margin) noexcept {
    return RECT{static_cast<LONG>(std::floor(r.x - margin)),
                static_cast<LONG>(std::floor(r.y - margin)),
                static_cast<LONG>(std::ceil(r.x + r.w + margin)),
                static_cast<LONG>(std::ceil(r.y + r.h + margin))};
}

inline InkRect ToInkRect(const RECT& r) noexcept {
    return {static_cast<float>(r.left), static_cast<float>(r.top),
            static_cast<float>(r.right - r.left), static_cast<float>(r.bottom - r.top)};
}

}  // namespace tpt

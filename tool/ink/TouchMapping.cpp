/*
 * Turns a raw touch position into canvas coordinates by taking the physical offset from the
 * window's corner and scaling each axis on its own.
 */
#include "tool/ink/TouchMapping.h"

namespace tpt {

InkPoint TouchToCanvas(long x100, long y100, const RECT& logicalSpan,
                       const RECT& physicalSpan) noexcept {
    const float px = static_cast<float>(x100) / 100.0f;
    const float py = static_cast<float>(y100) / 100.0f;
    const long physicalW = physicalSpan.right - physicalSpan.left;
    const long physicalH = physicalSpan.bottom - physicalSpan.top;
    const long logicalW = logicalSpan.right - logicalSpan.left;
    const long logicalH = logicalSpan.bottom - logicalSpan.top;
    if (physicalW <= 0 || physicalH <= 0 || logicalW <= 0 || logicalH <= 0) {
        return {px - static_cast<float>(logicalSpan.left),
                py - static_cast<float>(logicalSpan.top)};
    }
    // With a physical span from 300 to 2220 and a logical width of 1280, x100 = 126000 gives 1260
    // - 300 = 960, times 1280/1920, so 640.
    const float sx = static_cast<float>(logicalW) / static_cast<float>(physicalW);
    const float sy = static_cast<float>(logicalH) / static_cast<float>(physicalH);
    return {(px - static_cast<float>(physicalSpan.left)) * sx,
            (py - static_cast<float>(physicalSpan.top)) * sy};
}

}  // namespace tpt

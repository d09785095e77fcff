/*
 * Fits a slide of given aspect centred into a window, and turns the resulting rectangle into the
 * offset and scale for drawing ink.
 */
#include "tool/ink/SlideMapping.h"

#include <cmath>

namespace tpt {

InkRect SlideRectInWindow(float aspect, float windowWidth, float windowHeight) noexcept {
    const InkRect whole{0, 0, windowWidth, windowHeight};
    if (!(aspect > 0) || !std::isfinite(aspect) || windowWidth <= 0 || windowHeight <= 0)
        return whole;
    // A 2000 by 1000 window with aspect 1.5 gives w 1500 and left 250.
    if (windowWidth / windowHeight > aspect) {
        const float w = windowHeight * aspect;  // bars left and right
        return {(windowWidth - w) / 2, 0, w, windowHeight};
    }
    const float h = windowWidth / aspect;  // bars above and below
    return {0, (windowHeight - h) / 2, windowWidth, h};
}

SlideMapping MappingForSlide(const InkRect& rect) noexcept {
    // Written so that NaN fails too.
    if (!(rect.h > 0))
        return {};
    return {rect.x, rect.y, rect.h / kSlideUnits};
}

}  // namespace tpt

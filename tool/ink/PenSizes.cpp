/*
 * Derives pen and eraser sizes from the canvas height, with lower bounds.
 */
#include "tool/ink/PenSizes.h"

#include <algorithm>

namespace tpt {

float PenSizes::PenWidth(float ratio, int height) noexcept {
    return std::max(1.0f, static_cast<float>(height) * (ratio > 0 ? ratio : kDefaultPenRatio));
}

float PenSizes::EraserSize(float penWidth, int height) noexcept {
    // A 5 pixel pen at height 1000 gives max(10, 17, 22), so 22.
    return std::max({10.0f, 3.4f * penWidth, 0.022f * static_cast<float>(height)});
}

PenKind PenSizes::Kind(int32_t kind) noexcept {
    return IsPenKind(kind) ? static_cast<PenKind>(kind) : PenKindPen;
}

}  // namespace tpt

#pragma once
// The pen and the eraser as the settings make them on a canvas of a height: widths in
// canvas pixels, so that ink looks the same on every screen, and the pen kind, the
// plain pen for a value no kind has.

#include "common/Settings.h"

#include <cstdint>

namespace tpt {

class PenSizes {
  public:
    // The pen's width for a height: ratio of it (a default for none), at least a pixel.
    static float PenWidth(float ratio, int height) noexcept;
    // The eraser tool's size: some times the pen's width, or a share of the height,
    // whichever is larger, and never less than a fingertip's few pixels.
    static float EraserSize(float penWidth, int height) noexcept;
    static PenKind Kind(int32_t kind) noexcept;
};

}  // namespace tpt

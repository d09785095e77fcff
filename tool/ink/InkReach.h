#pragma once
// How far drawn ink reaches beyond its geometry, canvas pixels: what a repaint of it
// must cover.

namespace tpt {

// A filled outline: vertex rounding, the half-pixel offset and anti-aliasing.
inline constexpr float kInkReach = 3.0f;
// What the canvas's filler draws, exact but for the pixel an edge passes through (and
// the dot a figure starts as, drawn by GDI+ at the width of the pen).
inline constexpr float kFilledReach = 1.5f;

}  // namespace tpt

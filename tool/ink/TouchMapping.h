#pragma once
// Where a touch contact lands on the canvas.

#include "tool/ink/InkGeometry.h"

#include <windows.h>

namespace tpt {

// x100, y100: the contact in hundredths of a physical screen pixel, as TOUCHINPUT holds
// it. logicalSpan: two points of the canvas window (left, top being its top-left
// corner) in the program's own, possibly scaled, screen coordinates; physicalSpan: the
// same two points in physical pixels. Returns canvas coordinates. A degenerate span
// counts as an unscaled display.
InkPoint TouchToCanvas(long x100, long y100, const RECT& logicalSpan,
                       const RECT& physicalSpan) noexcept;

}  // namespace tpt

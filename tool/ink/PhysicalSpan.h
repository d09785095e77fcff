#pragma once
// The canvas window's corners in physical pixels, for positions the system gives on
// the screen (touch, pen) rather than in the window's own coordinates.

#include <windows.h>

namespace tpt {

// The window's logical rectangle (two inclusive corners) in physical pixels; all zero
// where the conversion fails (the display then counts as unscaled).
RECT PhysicalSpan(HWND window, const RECT& logical);

}  // namespace tpt

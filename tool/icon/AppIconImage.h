#pragma once
// The application icon of the executable: the tray icon's design in the
// default theme colour, its white mark tapering to points at both ends.

#include "tool/icon/IconFile.h"

namespace tpt {

inline constexpr int kAppIconSizes[] = {16, 20, 24, 32, 40, 48, 64, 96, 128, 256};
// Subsamples per pixel along each axis.
inline constexpr int kAppIconSupersampling = 8;

// The icon at `size` pixels. The design is rasterised at a finer grid and
// averaged down, so its edges are smooth whatever GDI+ draws it (Wine's,
// which the build runs, fills paths without anti-aliasing). False when
// GDI+ cannot make the bitmap.
bool DrawAppIconImage(int size, IconImage& image);

}  // namespace tpt

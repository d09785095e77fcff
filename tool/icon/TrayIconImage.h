#pragma once
// The notification-area icon, drawn at run time in the current theme colour:
// a rounded square with a white brush-like mark made with the ink geometry.

#include "common/Paint.h"
#include "tool/ink/InkGeometry.h"

#include <windows.h>

#include <cstdint>
#include <vector>

namespace tpt {

// The 26 samples of the mark's curve at an icon of the given edge length.
std::vector<InkPoint> TrayIconMarkPoints(int size);

// The design on a size x size area: a rounded square of color (made opaque)
// with the white mark; taperedMark narrows the mark to points at both ends.
void DrawTrayIconDesign(Gdiplus::Graphics& graphics, int size, uint32_t color, bool taperedMark);

// size is the edge length in pixels. The caller owns the icon (DestroyIcon);
// null when it could not be made.
HICON MakeTrayIcon(int size);

}  // namespace tpt

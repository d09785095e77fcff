#pragma once
// The notification-area icon, drawn at run time in the current theme colour:
// a rounded square with a white brush-like mark made with the ink geometry.

#include "tool/ink/InkGeometry.h"

#include <windows.h>

#include <vector>

namespace tpt {

// The 26 samples of the mark's curve at an icon of the given edge length.
std::vector<InkPoint> TrayIconMarkPoints(int size);

// size is the edge length in pixels. The caller owns the icon (DestroyIcon);
// null when it could not be made.
HICON MakeTrayIcon(int size);

}  // namespace tpt

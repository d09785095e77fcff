#pragma once
// The notification-area icon, drawn at run time in the current theme colour:
// a rounded square with a white brush-like mark made with the ink geometry.

#include <windows.h>

namespace tpt {

// size is the edge length in pixels. The caller owns the icon (DestroyIcon);
// null when it could not be made.
HICON MakeTrayIcon(int size);

}  // namespace tpt

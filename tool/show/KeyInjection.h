#pragma once
// Turning slides and ending the show the way a keyboard would: synthesised
// input after bringing the show to the foreground, or key messages posted
// straight to the show window (keyMode KeyModePostMessage).

#include <windows.h>

namespace tpt {

// Page Down when forward, else Page Up. Nothing for a null or dead window.
void SendPageKey(HWND window, bool forward, int keyMode);
void SendEscapeKey(HWND window, int keyMode);
// Brings a window of another process to the foreground.
void ActivateWindow(HWND window);

}  // namespace tpt

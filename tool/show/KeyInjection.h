#pragma once
// Turning slides and ending the show the way a keyboard would: synthesised
// input after bringing the show to the foreground, or key messages posted
// straight to the show window (keyMode KeyModePostMessage).

#include <windows.h>

namespace tpt {

// The system calls a key goes out through; tests put their own in to play
// refusals the platform here does not produce.
struct KeyDelivery {
    BOOL(WINAPI* postMessage)(HWND, UINT, WPARAM, LPARAM) = ::PostMessageW;
    bool (*activate)(HWND) = nullptr;  // null: ActivateWindow
    HWND(WINAPI* foregroundWindow)() = ::GetForegroundWindow;
    UINT(WINAPI* sendInput)(UINT, LPINPUT, int) = ::SendInput;
};

// Page Down when forward, else Page Up. True only when the key went to the
// show: both messages were posted to it, or the foreground window belonged to
// the show window's thread when the synthesised key went out (a program may
// keep the activation on another of its windows, its presenter view or its
// frame). Nothing for a null or dead window.
bool SendPageKey(HWND window, bool forward, int keyMode, const KeyDelivery& via = {});
bool SendEscapeKey(HWND window, int keyMode, const KeyDelivery& via = {});
// Types the slide's number and Enter, which moves a show there. True when every
// key went to the show.
bool SendSlideNumber(HWND window, int number, int keyMode, const KeyDelivery& via = {});
// Brings a window of another process to the foreground unless a window of
// its thread is there already. False when the system refused at once.
bool ActivateWindow(HWND window);

}  // namespace tpt

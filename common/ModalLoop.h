#pragma once
// The message loop of a window that runs until it is gone: the settings
// window and the page-number prompt. It ends whichever way the window is
// destroyed, including a WM_CLOSE sent from another process, which the
// system handles inside GetMessageW without returning from it.

#include <windows.h>

namespace tpt {

// Dispatches every message of the calling thread until isOpen() is false.
// A WM_QUIT ends the loop early and is posted again for the loop outside;
// the result is then false.
template <typename IsOpen>
bool RunLoopWhileOpen(IsOpen isOpen) {
    MSG message{};
    while (isOpen()) {
        const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            ::PostQuitMessage(static_cast<int>(message.wParam));
            return false;
        }
        if (got < 0)
            return false;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return true;
}

// Called by such a window as it is destroyed: a message in the queue makes a
// GetMessageW that is waiting return, so the loop sees the window is gone.
inline void WakeLoopOfThisThread() noexcept {
    ::PostThreadMessageW(::GetCurrentThreadId(), WM_NULL, 0, 0);
}

}  // namespace tpt

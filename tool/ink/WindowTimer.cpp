/*
 * Scheduling again replaces the running timer of the same id; without a wait, a set timer is
 * killed.
 */
#include "tool/ink/WindowTimer.h"

namespace tpt {

void WindowTimer::Schedule(HWND window, std::optional<uint64_t> waitMs) {
    if (!window)
        return;
    if (!waitMs) {
        if (set)
            ::KillTimer(window, id);
        set = false;
        return;
    }
    set = ::SetTimer(window, id, static_cast<UINT>(*waitMs), nullptr) != 0;
}

}  // namespace tpt

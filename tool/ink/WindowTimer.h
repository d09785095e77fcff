#pragma once
// One timer of a window, set for the next time it is needed and killed when nothing
// is: the window's WM_TIMER of that id comes once the wait is over.

#include <windows.h>

#include <cstdint>
#include <optional>

namespace tpt {

class WindowTimer {
  public:
    explicit WindowTimer(UINT_PTR id) noexcept : id(id) {}

    // The milliseconds to wait from now for due: at least 1, so that what is overdue
    // still comes as a message of its own.
    static uint64_t WaitFor(uint64_t due, uint64_t now) noexcept {
        return due > now ? due - now : 1;
    }

    // The timer of window fires after waitMs; killed when there is no wait. Nothing
    // without a window.
    void Schedule(HWND window, std::optional<uint64_t> waitMs);
    bool Set() const noexcept { return set; }

  private:
    const UINT_PTR id;
    bool set = false;
};

}  // namespace tpt

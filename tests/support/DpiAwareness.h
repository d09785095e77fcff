#pragma once
// The calling thread made per-monitor DPI aware for one scope, as the
// product's manifest makes its main thread, and what a window was made as.

#include <windows.h>

namespace tpt::test {

class PerMonitorAwareThread {
  public:
    // Per-monitor aware v2 where the system knows it, else v1 (Wine).
    PerMonitorAwareThread();
    ~PerMonitorAwareThread();
    PerMonitorAwareThread(const PerMonitorAwareThread&) = delete;
    PerMonitorAwareThread& operator=(const PerMonitorAwareThread&) = delete;
    // False on a system without per-thread DPI awareness.
    bool Ok() const noexcept { return previous_ != nullptr; }

  private:
    DPI_AWARENESS_CONTEXT previous_ = nullptr;
};

// Whether the window was made DPI-unaware (the system scales it). False also
// where the system cannot say.
bool IsDpiUnawareWindow(HWND window);

}  // namespace tpt::test

/*
 * Makes the calling thread per-monitor DPI aware for an object's lifetime and tells whether a
 * window was made unaware. Functions that an older user32 may lack are looked up at run time and
 * checked for null.
 */
#include "support/DpiAwareness.h"

#include "common/DpiUnawareScope.h"

namespace tpt::test {

namespace {

template <typename Function>
Function User32Function(const char* name) {
    return reinterpret_cast<Function>(
        reinterpret_cast<void (*)()>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), name)));
}

}  // namespace

PerMonitorAwareThread::PerMonitorAwareThread() {
    auto setContext = LoadedSetThreadDpiAwarenessContext();
    if (!setContext)
        return;
    previous_ = setContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    // Null means the v2 context was refused and the thread is unchanged, so v1 is tried.
    if (!previous_)
        previous_ = setContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
}

PerMonitorAwareThread::~PerMonitorAwareThread() {
    // previous_ belongs to the constructing thread, so destruction must happen there too.
    if (previous_)
        LoadedSetThreadDpiAwarenessContext()(previous_);
}

bool IsDpiUnawareWindow(HWND window) {
    using GetWindowContext = DPI_AWARENESS_CONTEXT(WINAPI*)(HWND);
    using ContextsEqual = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT, DPI_AWARENESS_CONTEXT);
    static const auto getWindowContext =
        User32Function<GetWindowContext>("GetWindowDpiAwarenessContext");
    static const auto equal = User32Function<ContextsEqual>("AreDpiAwarenessContextsEqual");
    if (!getWindowContext || !equal || !window)
        return false;
    return equal(getWindowContext(window), DPI_AWARENESS_CONTEXT_UNAWARE) != FALSE;
}

}  // namespace tpt::test

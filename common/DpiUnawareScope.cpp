/*
 * Finds the system's thread DPI function at run time and, through it, makes the thread DPI-unaware
 * while a scope object lives.
 */
#include "common/DpiUnawareScope.h"

namespace tpt {

SetThreadDpiAwarenessContextFunction LoadedSetThreadDpiAwarenessContext() noexcept {
    static const SetThreadDpiAwarenessContextFunction function =
        []() -> SetThreadDpiAwarenessContextFunction {
        HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
        if (!user32)
            return nullptr;
        FARPROC address = ::GetProcAddress(user32, "SetThreadDpiAwarenessContext");
        return reinterpret_cast<SetThreadDpiAwarenessContextFunction>(
            reinterpret_cast<void (*)()>(address));
    }();
    return function;
}

DpiUnawareScope::DpiUnawareScope(SetThreadDpiAwarenessContextFunction setContext) noexcept
    : setContext_(setContext) {
    if (setContext_)
        previous_ = setContext_(DPI_AWARENESS_CONTEXT_UNAWARE);
}

DpiUnawareScope::~DpiUnawareScope() {
    // A non-null previous_ comes only from a successful call through setContext_, so the pointer
    // needs no second check here.
    if (previous_)
        setContext_(previous_);
}

}  // namespace tpt

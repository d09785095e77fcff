/*
 * Looks up the optional user32 functions by name and keeps the results in one table shared by the
 * whole process.
 */
#include "tool/ink/PointerApi.h"

namespace tpt {

namespace {

template <typename Fn>
void Resolve(HMODULE module, const char* name, Fn& fn) noexcept {
    // Through a plain function pointer type: the cast between function types is
    // what GetProcAddress's contract is.
    fn = reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
}

PointerApi Load() noexcept {
    PointerApi api;
    const HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
    if (!user32)
        return api;
    // GetProcAddress gives null for a name that user32 does not export, so each member stands
    // alone: test the one about to be called, not another.
    Resolve(user32, "GetPointerType", api.getPointerType);
    Resolve(user32, "GetPointerPenInfo", api.getPointerPenInfo);
    Resolve(user32, "GetPointerPenInfoHistory", api.getPointerPenInfoHistory);
    Resolve(user32, "GetPointerTouchInfo", api.getPointerTouchInfo);
    Resolve(user32, "GetPointerTouchInfoHistory", api.getPointerTouchInfoHistory);
    Resolve(user32, "SetWindowFeedbackSetting", api.setWindowFeedbackSetting);
    Resolve(user32, "GetWindowFeedbackSetting", api.getWindowFeedbackSetting);
    return api;
}

}  // namespace

const PointerApi& PointerApi::Get() noexcept {
    // Load runs on the first call only; initialisation of a local static is thread-safe.
    static const PointerApi api = Load();
    return api;
}

}  // namespace tpt

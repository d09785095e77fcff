#include "common/ProcessMta.h"

#include "common/WinHandles.h"

#include <windows.h>
#include <objbase.h>

#include <mutex>
#include <system_error>
#include <thread>

namespace tpt {
namespace {

// Windows 8 and later keep the apartment by a usage count; Windows 7 only by
// a thread that stays in it.
using IncrementMtaUsage = HRESULT(WINAPI*)(void** cookie);

bool KeepByUsageCount() noexcept {
    const HMODULE ole = ::GetModuleHandleW(L"ole32.dll");
    if (!ole)
        return false;
    // Through void(*)(): FARPROC is a placeholder for any function type.
    const auto increment = reinterpret_cast<IncrementMtaUsage>(
        reinterpret_cast<void (*)()>(::GetProcAddress(ole, "CoIncrementMTAUsage")));
    void* cookie = nullptr;  // never given back: the usage lasts as long as the process
    return increment && SUCCEEDED(increment(&cookie));
}

bool KeepByThread() noexcept {
    UniqueHandle entered(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!entered)
        return false;
    bool ok = false;
    try {
        // The thread owns nothing but its stack and waits until the process
        // ends; it touches ok and the event only before it sets the event.
        std::thread([event = entered.get(), &ok] {
            ok = SUCCEEDED(::CoInitializeEx(nullptr, COINIT_MULTITHREADED));
            ::SetEvent(event);
            for (;;)
                ::Sleep(INFINITE);
        }).detach();
    } catch (const std::system_error&) {
        return false;
    }
    ::WaitForSingleObject(entered.get(), INFINITE);
    return ok;
}

}  // namespace

bool KeepProcessMta() noexcept {
    static std::once_flag once;
    static bool kept = false;
    try {
        std::call_once(once, [] { kept = KeepByUsageCount() || KeepByThread(); });
    } catch (const std::system_error&) {
        return false;
    }
    return kept;
}

}  // namespace tpt

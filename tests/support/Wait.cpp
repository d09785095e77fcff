/*
 * Both waits run the same polling loop on the calling thread; they differ in whether its queued
 * messages are dispatched between checks.
 */
#include "support/Wait.h"

#include <windows.h>

namespace tpt::test {
namespace {

bool Poll(const std::function<bool()>& predicate, std::chrono::milliseconds timeout, bool pump) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (pump)
            PumpMessages();
        // Checked before the clock, so a condition that already holds succeeds even with a zero
        // timeout.
        if (predicate())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        if (pump) {
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        } else {
            ::Sleep(10);
        }
    }
    if (pump)
        PumpMessages();
    // The condition may have come true since the last check, also through the messages just
    // dispatched, so this result decides.
    return predicate();
}

}  // namespace

bool PumpMessages() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            return false;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return true;
}

bool WaitUntil(const std::function<bool()>& predicate, std::chrono::milliseconds timeout) {
    return Poll(predicate, timeout, false);
}

bool PumpUntil(const std::function<bool()>& predicate, std::chrono::milliseconds timeout) {
    return Poll(predicate, timeout, true);
}

}  // namespace tpt::test

// One timer of a window: set, its WM_TIMER comes; killed when there is no wait;
// nothing without a window. A message-only window, nothing on the screen.

#include "tool/ink/WindowTimer.h"

#include "common/WinHandles.h"

#include <gtest/gtest.h>

namespace tpt {
namespace {

constexpr UINT_PTR kId = 7;

// Waits (with a deadline) for the window's WM_TIMER of kId.
bool TimerCame(HWND window) {
    const uint64_t deadline = ::GetTickCount64() + 10000;
    while (::GetTickCount64() < deadline) {
        MSG msg;
        while (::PeekMessageW(&msg, window, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_TIMER && msg.wParam == kId)
                return true;
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    return false;
}

TEST(WindowTimer, WaitsAtLeastOneMillisecond) {
    EXPECT_EQ(WindowTimer::WaitFor(1500, 1000), 500u);
    EXPECT_EQ(WindowTimer::WaitFor(1000, 1000), 1u) << "due now";
    EXPECT_EQ(WindowTimer::WaitFor(900, 1000), 1u) << "overdue";
}

TEST(WindowTimer, SetForAWaitKilledWithoutOne) {
    const UniqueWindow window(::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                                nullptr, nullptr, nullptr));
    ASSERT_TRUE(window.get());
    WindowTimer timer(kId);
    timer.Schedule(nullptr, 5);
    EXPECT_FALSE(timer.Set()) << "no window";

    timer.Schedule(window.get(), 1);
    EXPECT_TRUE(timer.Set());
    EXPECT_TRUE(TimerCame(window.get()));

    timer.Schedule(window.get(), std::nullopt);
    EXPECT_FALSE(timer.Set());
    EXPECT_FALSE(::KillTimer(window.get(), kId)) << "killed already";
}

}  // namespace
}  // namespace tpt

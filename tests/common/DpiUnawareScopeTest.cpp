// The DPI-unaware scope that the fixed-layout windows of the per-monitor
// aware program are made in: through the function seam (calls and their
// order, a system without the function) and with the system's own function.

#include "common/DpiUnawareScope.h"

#include "common/WinHandles.h"
#include "support/DpiAwareness.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

namespace tpt {
namespace {

// A thread context as a fake system keeps it.
DPI_AWARENESS_CONTEXT g_current = nullptr;
std::vector<DPI_AWARENESS_CONTEXT> g_calls;

DPI_AWARENESS_CONTEXT WINAPI FakeSetContext(DPI_AWARENESS_CONTEXT context) {
    g_calls.push_back(context);
    DPI_AWARENESS_CONTEXT previous = g_current;
    g_current = context;
    return previous;
}

TEST(DpiUnawareScope, SwitchesToUnawareAndGivesThePreviousContextBack) {
    g_current = DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2;
    g_calls.clear();
    {
        DpiUnawareScope scope(&FakeSetContext);
        EXPECT_TRUE(scope.Active());
        EXPECT_EQ(g_current, DPI_AWARENESS_CONTEXT_UNAWARE);
    }
    EXPECT_EQ(g_current, DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    const std::vector<DPI_AWARENESS_CONTEXT> expected = {
        DPI_AWARENESS_CONTEXT_UNAWARE, DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2};
    EXPECT_EQ(g_calls, expected);
}

TEST(DpiUnawareScope, ASwitchTheSystemRefusesIsNotUndone) {
    // SetThreadDpiAwarenessContext returns null for a context it rejects.
    g_current = nullptr;
    g_calls.clear();
    {
        DpiUnawareScope scope(&FakeSetContext);
        EXPECT_FALSE(scope.Active());
    }
    EXPECT_EQ(g_calls.size(), 1u);
}

TEST(DpiUnawareScope, WithoutTheFunctionNothingChanges) {
    DpiUnawareScope scope(nullptr);
    EXPECT_FALSE(scope.Active());
}

// The system's own function, where it has one (Wine and Windows 10 1607+).
TEST(DpiUnawareScope, WindowsMadeInsideAreUnawareInAPerMonitorAwareThread) {
    test::PerMonitorAwareThread perMonitor;
    if (!perMonitor.Ok())
        GTEST_SKIP() << "this system has no per-thread DPI awareness";
    auto make = [] {
        return ::CreateWindowExW(0, L"STATIC", L"dpi", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 ::GetModuleHandleW(nullptr), nullptr);
    };
    UniqueWindow aware(make());
    UniqueWindow unaware;
    {
        DpiUnawareScope scope;
        EXPECT_TRUE(scope.Active());
        unaware.reset(make());
    }
    UniqueWindow afterwards(make());
    ASSERT_TRUE(aware && unaware && afterwards);
    EXPECT_TRUE(test::IsDpiUnawareWindow(unaware.get()));
    EXPECT_FALSE(test::IsDpiUnawareWindow(aware.get()));
    EXPECT_FALSE(test::IsDpiUnawareWindow(afterwards.get()));
}

}  // namespace
}  // namespace tpt

// The download's progress callback repaints only on whole-percent changes.

#include <gtest/gtest.h>

#include "common/WinHandles.h"
#include "updater/UpdateWorker.h"
#include "updater/UpdaterState.h"

namespace tpt {
namespace {

// Removes and counts the refresh messages waiting for this window and leaves other messages
// queued. It must run on the thread that created the window, because PeekMessageW sees only that
// thread's messages.
int DrainRefreshes(HWND window) {
    int n = 0;
    MSG msg;
    while (::PeekMessageW(&msg, window, WM_UPDATER_REFRESH, WM_UPDATER_REFRESH, PM_REMOVE))
        ++n;
    return n;
}

TEST(ReportProgress, PostsOnlyWhenThePercentageChanges) {
    UniqueWindow window(::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                          nullptr, nullptr));
    ASSERT_TRUE(window);
    // The reporter writes to shared state that SnapshotStatus reads back below, so the test starts
    // from a reset one.
    ResetUpdaterState();
    DrainRefreshes(window.get());
    ProgressReporter reporter(window.get());
    const struct {
        uint64_t received, total;
        int posts;
    } steps[] = {
        {0, 1000, 1},     // the first call always posts
        {5, 1000, 0},     // still 0 %
        {9, 1000, 0},     //
        {10, 1000, 1},    // 1 %
        {19, 1000, 0},    //
        {20, 1000, 1},    // 2 %
        {999, 1000, 1},   // 99 %
        {1000, 1000, 1},  // 100 %
        {1000, 1000, 0},  //
        {10, 0, 1},       // no total: -1
        {5000, 0, 0},     //
    };
    for (const auto& step : steps) {
        reporter.ReportProgress(step.received, step.total);
        EXPECT_EQ(DrainRefreshes(window.get()), step.posts) << step.received << "/" << step.total;
        // The counts must be stored on every call, also when nothing is posted; otherwise the next
        // repaint would show old numbers.
        UpdateStatus s = SnapshotStatus();
        EXPECT_EQ(s.received, step.received);
        EXPECT_EQ(s.total, step.total);
    }
    // Percent arithmetic of a file beyond 4 GB does not overflow.
    ProgressReporter big(window.get());
    // A new reporter has no last percentage, so its first call posts.
    big.ReportProgress(0, 6000000000ULL);
    EXPECT_EQ(DrainRefreshes(window.get()), 1);
    // 59000000 * 100 / 6000000000 is 0.98, still 0 %. The product of 5.9 billion already exceeds
    // 32 bits. The next step reaches 50 %.
    big.ReportProgress(59000000ULL, 6000000000ULL);
    EXPECT_EQ(DrainRefreshes(window.get()), 0);
    big.ReportProgress(3000000000ULL, 6000000000ULL);
    EXPECT_EQ(DrainRefreshes(window.get()), 1);
}

}  // namespace
}  // namespace tpt

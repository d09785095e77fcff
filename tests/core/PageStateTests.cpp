#include <gtest/gtest.h>

#include "tool/core/PageState.h"

#include <limits>

namespace tpt {
namespace {

TEST(PageState, PreviousOnPageOneStaysOne) {
    PageState s;
    s.Turn(-1, 1000);
    EXPECT_EQ(s.localPage, 1);
    EXPECT_EQ(s.positionHoldUntil, 1700u);
}

TEST(PageState, TurnSaturatesAtBothEnds) {
    constexpr int32_t kLast = std::numeric_limits<int32_t>::max();
    const struct {
        int32_t from;
        int delta;
        int32_t to;
    } cases[] = {
        {kLast, +1, kLast},  // the largest page the prompt accepts, then Next
        {kLast - 1, +1, kLast},
        {kLast, -1, kLast - 1},
        {1, -1, 1},
        {1, std::numeric_limits<int>::min(), 1},
        {5, std::numeric_limits<int>::max(), kLast},
    };
    for (const auto& c : cases) {
        PageState s;
        s.localPage = c.from;
        s.Turn(c.delta, 0);
        EXPECT_EQ(s.localPage, c.to) << c.from << " " << c.delta;
    }
    PageState late;
    late.Turn(+1, UINT64_MAX - 1);
    EXPECT_EQ(late.positionHoldUntil, UINT64_MAX);
}

// After a page key from page 4 at t=10000, reports of reads begun at various
// times arrive at various times.
struct ReportCase {
    int position, count;
    uint64_t began, at;
    int localPage, displayed, slideCount;
};

TEST(PageState, HoldKeepsStaleReportsFromPullingThePageBack) {
    const ReportCase cases[] = {
        {4, 20, 10000 + 1, 10000 + 699, 5, 4, 20},  // within the hold: ink page stays, bars 4/20
        {4, 20, 10000 + 1, 10000 + 700, 4, 4, 20},  // hold over: moves back
        {5, 20, 10000 + 1, 10000 + 10, 5, 5, 20},   // the new position shows at any time
        {0, 0, 10000 + 1, 10000 + 5000, 5, 5, 0},   // automation unavailable: the own count shows
        // A read that began before the key, however late it arrives, moves nothing.
        {4, 20, 10000 - 300, 10000 + 900, 5, 5, 0},
        {4, 20, 10000 - 300, 10000 + 5000, 5, 5, 0},
        {4, 20, 10000, 10000 + 900, 5, 5, 0},  // the same tick as the key: may have begun before
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.position << "," << c.count << " begun at "
                     << static_cast<int64_t>(c.began) - 10000 << " at +" << c.at - 10000);
        PageState s;
        s.localPage = 4;
        s.Turn(+1, 10000);
        ASSERT_EQ(s.localPage, 5);
        s.Report(c.position, c.count, c.began, c.at);
        EXPECT_EQ(s.localPage, c.localPage);
        EXPECT_EQ(s.DisplayedPage(), c.displayed);
        EXPECT_EQ(s.slideCount, c.slideCount);
    }
}

TEST(PageState, ResetGoesBackToPageOneWithNothingReported) {
    PageState s;
    s.Turn(+1, 5);
    s.Report(7, 9, 10000, 10000);
    s.Reset();
    EXPECT_EQ(s.localPage, 1);
    EXPECT_EQ(s.reportedPosition, 0);
    EXPECT_EQ(s.slideCount, 0);
    EXPECT_EQ(s.positionHoldUntil, 0u);
}

}  // namespace
}  // namespace tpt

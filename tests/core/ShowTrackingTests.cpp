// What a detection tick means for the followed show.

#include <gtest/gtest.h>

#include "tool/core/ShowTracking.h"

namespace tpt {
namespace {

// The table fixes a two-second limit on being away: left at t - 1990 is still Away, left at
// exactly t - 2000 is not. Another program's show is taken up at once, without that wait, while a
// second window of the same program takes over only when the limit has passed.
TEST(DecideTick, AMomentAwayKeepsTheShowAndAnotherProgramsShowIsNew) {
    // The current tick. Rows count back from it by up to 2000, so it has to be larger than that
    // for the unsigned subtraction not to wrap.
    constexpr uint64_t t = 50000;
    using F = FoundShow;
    using D = TickDecision;
    struct Case {
        const char* what;
        // In order: a show is tracked, its window still exists, that window is showing, when it
        // went away (empty if not noted yet), now, and what the search found.
        TickFacts facts;
        TickDecision decision;
    } cases[] = {
        {"nothing tracked, nothing found", {false, false, false, {}, t, F::None}, D::Idle},
        {"first show", {false, false, false, {}, t, F::OtherProgram}, D::TakeUp},
        {"the same window", {true, true, true, {}, t, F::Tracked}, D::Showing},
        {"presenter view of the same program above",
         {true, true, true, {}, t, F::SameProgram},
         D::Showing},
        {"the tracked window shows below another window",
         {true, true, true, {}, t, F::None},
         D::Showing},
        {"a show of another program", {true, true, true, {}, t, F::OtherProgram}, D::TakeUp},
        {"just left", {true, true, false, {}, t, F::None}, D::Away},
        {"away 1.99 s", {true, true, false, t - 1990, t, F::None}, D::Away},
        {"away 1.99 s, the presenter view still there",
         {true, true, false, t - 1990, t, F::SameProgram},
         D::Away},
        {"away 2 s", {true, true, false, t - 2000, t, F::None}, D::Idle},
        {"away 2 s, the presenter view still there",
         {true, true, false, t - 2000, t, F::SameProgram},
         D::TakeUp},
        {"away, another program shows",
         {true, true, false, t - 100, t, F::OtherProgram},
         D::TakeUp},
        {"back after a moment", {true, true, true, t - 700, t, F::Tracked}, D::Showing},
        {"destroyed", {true, false, false, {}, t, F::None}, D::Idle},
        {"destroyed, another window found",
         {true, false, false, {}, t, F::OtherProgram},
         D::TakeUp},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecideTick(c.facts), c.decision) << c.what;
}

}  // namespace
}  // namespace tpt

namespace tpt {
namespace {

// The minute is inclusive: paused at 100000, the show continues at 160000 and no longer at 160001.
// A time before the pause is refused too; an unsigned difference would wrap there.
TEST(ContinuesPausedShow, OnlyTheSameWindowOfTheSameProcessWithinAMinute) {
    const PausedShow paused{0x1234, 77, 100000};
    struct Case {
        const char* what;
        uintptr_t window;
        uint32_t process;
        uint64_t now;
        bool continues;
    } cases[] = {
        {"back after 3 s", 0x1234, 77, 103000, true},
        {"back at the minute", 0x1234, 77, 160000, true},
        {"back a moment later than that", 0x1234, 77, 160001, false},
        {"another window", 0x5678, 77, 103000, false},
        {"the handle reused by another process", 0x1234, 78, 103000, false},
        {"a clock that went back", 0x1234, 77, 99000, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ContinuesPausedShow(paused, c.window, c.process, c.now), c.continues) << c.what;
    // Zeros for window and process could equal the fields of an empty PausedShow, so having no
    // window must be refused in its own right.
    EXPECT_FALSE(ContinuesPausedShow(PausedShow{}, 0, 0, 100)) << "no window";
}

}  // namespace
}  // namespace tpt

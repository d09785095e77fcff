// Slide-show detection against real windows of the fake presentation program
// started under the image names detection looks for.

#include "tool/show/SlideShowDetection.h"

#include "support/FakeShow.h"
#include "support/TestPaths.h"
#include "support/TestWindows.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <optional>

using namespace std::chrono_literals;

namespace tpt {
namespace {

using test::FakeShow;
using test::FakeShowOptions;

// With no primary monitor the result is an empty rectangle, which makes the comparisons with the
// fake's window fail instead of passing by accident.
RECT PrimaryMonitor() {
    for (const auto& m : EnumMonitors()) {
        if (m.primary)
            return m.rect;
    }
    return RECT{0, 0, 0, 0};
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Detection looks at the whole desktop, so each test depends on the earlier one's windows being
// gone. SetUp waits for that, and a leftover show fails the test there and not in a misleading
// later check.
class DetectionTest : public testing::Test {
  protected:
    void SetUp() override {
        // Nothing of an earlier test may still be taken for a show.
        ASSERT_TRUE(test::WaitUntil([] { return !FindSlideShowWindow(); }, 10s))
            << "a slide-show window is already present";
    }

    // A failure is recorded with EXPECT because a fatal assertion cannot be used in a function
    // that returns a value. The result is null then, so callers assert it before using the show.
    std::unique_ptr<FakeShow> Start(const FakeShowOptions& options) {
        std::wstring error;
        auto show = FakeShow::Start(options, &error);
        EXPECT_TRUE(show) << test::Narrow(error);
        return show;
    }
};

struct NameCase {
    const wchar_t* image;
    bool isShow;
};

class DetectionByNameTest : public DetectionTest, public testing::WithParamInterface<NameCase> {};

// The window has the same full-screen shape in each case, so the image name alone decides whether
// it is taken for a show.
TEST_P(DetectionByNameTest, FullScreenBorderlessWindowOfListedProgramsOnly) {
    FakeShowOptions options;
    options.image = GetParam().image;
    auto show = Start(options);
    ASSERT_TRUE(show);
    RECT rect{};
    ASSERT_TRUE(::GetWindowRect(show->Window(), &rect));
    // Checked first, since a window of the wrong size would be rejected for its shape and the
    // negative case would pass without testing the name.
    ASSERT_TRUE(SameRect(rect, PrimaryMonitor())) << "the fake does not cover the monitor";

    auto found = FindSlideShowWindow();
    if (GetParam().isShow) {
        ASSERT_TRUE(found);
        EXPECT_EQ(found->window, show->Window());
        EXPECT_TRUE(SameRect(found->rect, rect));
    } else {
        EXPECT_FALSE(found);
    }
    // The next case starts another fake, so this one must be gone from detection as well as ended.
    EXPECT_TRUE(show->End());
    EXPECT_TRUE(test::WaitUntil([] { return !FindSlideShowWindow(); }, 5s));
}

INSTANTIATE_TEST_SUITE_P(Images, DetectionByNameTest,
                         testing::Values(NameCase{L"powerpnt.exe", true},
                                         NameCase{L"wpp.exe", true}, NameCase{L"wppview.exe", true},
                                         NameCase{L"wps.exe", true},
                                         NameCase{L"upper\\POWERPNT.EXE", true},
                                         NameCase{L"videoplayer.exe", false}));

// The fake runs from a subfolder under an upper-case name, so the expected result shows both that
// the folder is dropped and that the case is folded.
TEST_F(DetectionTest, UpperCaseImageNameIsCachedLowerCase) {
    FakeShowOptions options;
    options.image = L"upper\\POWERPNT.EXE";
    auto show = Start(options);
    ASSERT_TRUE(show);
    EXPECT_EQ(ProcessImageName(show->ProcessId()), L"powerpnt.exe");
    EXPECT_EQ(ProcessImageName(::GetCurrentProcessId()), L"show_tests.exe");
    // A process that cannot be opened has no name.
    EXPECT_EQ(ProcessImageName(0xFFFFFFF0u), L"");
}

// The values in adjust are added to the monitor's edges, so shrinking takes positive left and top
// but negative right and bottom. On a 1920 by 1080 monitor at the origin, {1, 1, -1, -1} gives a
// window from (1, 1) to (1919, 1079).
struct ShapeCase {
    const char* what;
    RECT adjust;
    bool captioned;
    bool hidden;
    bool isShow;
};

class DetectionByShapeTest : public DetectionTest, public testing::WithParamInterface<ShapeCase> {};

// The image name stays at the default of the options throughout, leaving the shape, the caption
// and the visibility to decide.
TEST_P(DetectionByShapeTest, BorderlessAndWithinTwoPixelsOfTheMonitor) {
    const auto& c = GetParam();
    FakeShowOptions options;
    options.adjust = c.adjust;
    options.captioned = c.captioned;
    options.hidden = c.hidden;
    auto show = Start(options);
    ASSERT_TRUE(show);
    RECT expected = PrimaryMonitor();
    expected.left += c.adjust.left;
    expected.top += c.adjust.top;
    expected.right += c.adjust.right;
    expected.bottom += c.adjust.bottom;
    RECT rect{};
    // GetWindowRect also works for a hidden window, so the placement can be confirmed in that case
    // too.
    ASSERT_TRUE(::GetWindowRect(show->Window(), &rect));
    ASSERT_TRUE(SameRect(rect, expected)) << c.what << ": the fake window is not where it was put";

    auto found = FindSlideShowWindow();
    if (c.isShow) {
        ASSERT_TRUE(found) << c.what;
        EXPECT_EQ(found->window, show->Window());
        // The result carries the window's own rectangle, not the monitor's.
        EXPECT_TRUE(SameRect(found->rect, expected)) << c.what;
    } else {
        EXPECT_FALSE(found) << c.what;
    }
}

// One pixel on each side lies inside the tolerance and must be accepted; three pixels on a single
// edge lie just outside it. The captioned and hidden windows keep the exact monitor size, so their
// size cannot be what rejects them.
INSTANTIATE_TEST_SUITE_P(
    Shapes, DetectionByShapeTest,
    testing::Values(ShapeCase{"one pixel smaller on each side", {1, 1, -1, -1}, false, false, true},
                    ShapeCase{"3 pixels narrower", {0, 0, -3, 0}, false, false, false},
                    ShapeCase{"3 pixels lower", {0, 0, 0, -3}, false, false, false},
                    ShapeCase{"editing window of monitor size", {0, 0, 0, 0}, true, false, false},
                    ShapeCase{"hidden", {0, 0, 0, 0}, false, true, false}));

// Both programs are listed and both windows cover the monitor, so only the stacking order can
// choose between them.
TEST_F(DetectionTest, HigherShowInZOrderWins) {
    FakeShowOptions options;
    options.image = L"wps.exe";
    auto wps = Start(options);
    options.image = L"powerpnt.exe";
    auto powerpnt = Start(options);
    ASSERT_TRUE(wps && powerpnt);
    // The third round returns to the first window. Detection that favoured one image name, or
    // whichever show started last, would fail at least one round.
    for (FakeShow* top : {wps.get(), powerpnt.get(), wps.get()}) {
        FakeShow* other = top == wps.get() ? powerpnt.get() : wps.get();
        ASSERT_TRUE(top->Raise({other->Window()}));
        // Wine restacks as X tells it, so an earlier raise may still land after
        // this one: what counts is that detection agrees with the stacking.
        std::optional<SlideShowWindow> found;
        EXPECT_TRUE(test::WaitUntil(
            [&] {
                // Detection and stacking are read in the same attempt, so a restack between two
                // attempts cannot pair an old result with a new order.
                found = FindSlideShowWindow();
                return found && found->window == top->Window() &&
                       test::IsAbove(top->Window(), other->Window());
            },
            5s))
            << "the lower show was found";
    }
    // One show gone: the other is found; both gone: nothing.
    EXPECT_TRUE(wps->End());
    // There is no waiting here: once End has returned, the ended show must already be out of
    // detection's sight.
    auto found = FindSlideShowWindow();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->window, powerpnt->Window());
    EXPECT_TRUE(powerpnt->End());
    EXPECT_FALSE(FindSlideShowWindow());
}

// The player has the right shape and lies on top, yet its name is not listed. The search has to go
// on to the windows below it and not give up at the first full-screen one.
TEST_F(DetectionTest, AnotherProgramsFullScreenWindowAboveTheShowIsSkipped) {
    FakeShowOptions options;
    options.image = L"powerpnt.exe";
    auto show = Start(options);
    options.image = L"videoplayer.exe";
    // Topmost keeps the player above the show whichever of them was activated last.
    options.topmost = true;
    auto player = Start(options);
    ASSERT_TRUE(show && player);
    auto found = FindSlideShowWindow();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->window, show->Window());
}

// The window's own tests come first: a process is looked up only for a visible,
// full-monitor, borderless window. What is found stays the same (the cases above).
struct LookupCase {
    const char* what;
    const wchar_t* image;
    RECT adjust;
    bool captioned;
    bool hidden;
    // Whether one detection pass should leave the process name in the cache, which is how the test
    // sees that the process was looked up.
    bool lookedUp;
};

class DetectionLookupTest : public DetectionTest, public testing::WithParamInterface<LookupCase> {};

TEST_P(DetectionLookupTest, ProcessIsLookedUpOnlyForAFullScreenCaptionlessWindow) {
    const auto& c = GetParam();
    FakeShowOptions options;
    options.image = c.image;
    options.adjust = c.adjust;
    options.captioned = c.captioned;
    options.hidden = c.hidden;
    auto show = Start(options);
    ASSERT_TRUE(show);
    // A name cached beforehand would make the later check true without any lookup by this pass.
    ASSERT_FALSE(IsProcessNameCached(show->ProcessId()));
    // No case here is a show, so the result is the same for all of them and only the cache tells
    // them apart.
    EXPECT_FALSE(FindSlideShowWindow()) << c.what;
    EXPECT_EQ(IsProcessNameCached(show->ProcessId()), c.lookedUp) << c.what;
}

// The first three use a listed name, so a lookup would have found a show program; they must be
// dropped before that. The last passes the window tests and is turned down only by its name, which
// takes a lookup.
INSTANTIATE_TEST_SUITE_P(
    Windows, DetectionLookupTest,
    testing::Values(
        LookupCase{"3 pixels narrower", L"powerpnt.exe", {0, 0, -3, 0}, false, false, false},
        LookupCase{
            "editing window of monitor size", L"powerpnt.exe", {0, 0, 0, 0}, true, false, false},
        LookupCase{"hidden", L"powerpnt.exe", {0, 0, 0, 0}, false, true, false},
        LookupCase{"another program's full-screen window",
                   L"videoplayer.exe",
                   {0, 0, 0, 0},
                   false,
                   false,
                   true}));

// Follows the cache over several passes: a name survives passes that find no show, a second
// process is added beside it, and each name leaves after its own process has ended.
TEST_F(DetectionTest, NamesOutliveTicksWithoutAShowAndGoWithTheirProcess) {
    FakeShowOptions options;
    options.image = L"videoplayer.exe";
    auto player = Start(options);
    ASSERT_TRUE(player);
    // Kept apart because the id is still needed after the process has ended.
    const DWORD playerId = player->ProcessId();
    // A tick that finds no show keeps what it learnt: the next tick opens nothing.
    EXPECT_FALSE(FindSlideShowWindow());
    ASSERT_TRUE(IsProcessNameCached(playerId));
    EXPECT_FALSE(FindSlideShowWindow());
    EXPECT_TRUE(IsProcessNameCached(playerId));
    EXPECT_EQ(ProcessImageName(playerId), L"videoplayer.exe");

    options.image = L"wpp.exe";
    auto show = Start(options);
    ASSERT_TRUE(show);
    // With the show above the player, it can be found whatever detection makes of the window
    // beneath.
    ASSERT_TRUE(show->Raise({player->Window()}));
    auto found = FindSlideShowWindow();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->window, show->Window());
    const DWORD showId = show->ProcessId();
    EXPECT_TRUE(IsProcessNameCached(showId));

    // A process that has ended is forgotten at the next tick, so that its id, once
    // reused, is asked again.
    EXPECT_TRUE(player->End());
    // One pass has to do both: find the show that is still running and drop the ended player,
    // without clearing the show's name along with it.
    found = FindSlideShowWindow();
    ASSERT_TRUE(found);
    EXPECT_FALSE(IsProcessNameCached(playerId));
    EXPECT_TRUE(IsProcessNameCached(showId));
    EXPECT_TRUE(show->End());
    // Forgetting must also happen in a pass that finds nothing, otherwise the last show's name
    // would stay until another show appears.
    EXPECT_FALSE(FindSlideShowWindow());
    EXPECT_FALSE(IsProcessNameCached(showId));
}

}  // namespace
}  // namespace tpt

// The laser's frames on a message-only window (nothing on the screen): the timer set
// while a trail fades and killed when none is left, and each frame's whole pixels, one
// area per fading trail with the ink's reach around it.

#include "tool/ink/LaserFrames.h"

#include "common/WinHandles.h"
#include "tool/ink/InkReach.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tpt {
namespace {

constexpr UINT_PTR kTimerId = 3;

TEST(LaserFrames, EachFadingTrailRepaintsApartInWholePixels) {
    const UniqueWindow window(::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                                nullptr, nullptr, nullptr));
    ASSERT_TRUE(window.get());
    LaserFrames frames(kTimerId);
    const PointerKey a = TouchPointer(1), b = TouchPointer(2);
    frames.Trails().Begin(a, {100.5f, 100}, 0xFFFF3B30, 8, 0);
    frames.Trails().Extend(a, {200, 100});
    frames.Trails().Begin(b, {100, 600}, 0xFFFF3B30, 8, 0);
    frames.Trails().Extend(b, {200, 600});
    frames.Schedule(window.get(), 0);
    EXPECT_FALSE(::KillTimer(window.get(), kTimerId)) << "no frame while both are drawn";

    frames.Trails().EndAll(100);
    frames.Schedule(window.get(), 100);
    EXPECT_TRUE(::KillTimer(window.get(), kTimerId)) << "set for the fade";
    frames.Schedule(window.get(), 100);  // set again, as the frame would

    EXPECT_TRUE(frames.Advance(500).empty()) << "nothing fades yet";
    const InkRect bounds = frames.Trails().Bounds();
    const std::vector<RECT> areas = frames.Advance(1200);
    ASSERT_EQ(areas.size(), 2u) << "one area per trail";
    for (const RECT& area : areas) {
        EXPECT_TRUE(area.bottom < 400 || area.top > 300) << "the trails apart, not their union";
        EXPECT_LT(area.left, area.right);
    }
    EXPECT_EQ(std::min(areas[0].left, areas[1].left),
              static_cast<LONG>(std::floor(bounds.x - kInkReach)));

    EXPECT_EQ(frames.Advance(1600).size(), 2u);  // both go: their areas once more
    EXPECT_EQ(frames.Trails().Count(), 0u);
    frames.Schedule(window.get(), 1600);
    EXPECT_FALSE(::KillTimer(window.get(), kTimerId)) << "killed: no trail left";
}

}  // namespace
}  // namespace tpt

// When slides are taken and which pages are written.

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "tool/annotations/CapturePlan.h"

namespace tpt {
namespace {

constexpr InkSignature kNoInk{};
constexpr InkSignature kOneStroke{1, 10, 7};
constexpr InkSignature kGrown{1, 14, 7};
constexpr InkSignature kTwoStrokes{2, 20, 9};

TEST(CapturePlan, TakesASlideOnceItsInkRests) {
    CapturePlan plan;
    EXPECT_FALSE(plan.Check(1, kNoInk));
    EXPECT_FALSE(plan.Check(1, kNoInk)) << "a page without ink is never taken";
    EXPECT_FALSE(plan.Check(1, kOneStroke)) << "the ink just changed: the pointer may be drawing";
    EXPECT_FALSE(plan.Check(1, kGrown)) << "still changing";
    EXPECT_TRUE(plan.Check(1, kGrown)) << "unchanged for one check";
    EXPECT_FALSE(plan.Check(1, kGrown)) << "taken already for this ink";
    EXPECT_FALSE(plan.Check(1, kTwoStrokes));
    EXPECT_TRUE(plan.Check(1, kTwoStrokes)) << "new ink, resting again";
}

TEST(CapturePlan, APageChangeIsNoRest) {
    CapturePlan plan;
    EXPECT_FALSE(plan.Check(1, kOneStroke));
    // The same signature on another page is other ink: the first check there counts as a change.
    EXPECT_FALSE(plan.Check(2, kOneStroke));
    EXPECT_TRUE(plan.Check(2, kOneStroke));
    // Back on page 1, whose ink was never taken: it rests after one more check.
    EXPECT_FALSE(plan.Check(1, kOneStroke));
    EXPECT_TRUE(plan.Check(1, kOneStroke));
    EXPECT_FALSE(plan.Check(2, kOneStroke));
    EXPECT_FALSE(plan.Check(2, kOneStroke)) << "page 2 was taken with this ink";
}

TEST(CapturePlan, BeforeTurnTakesInkNotYetTaken) {
    CapturePlan plan;
    EXPECT_FALSE(plan.BeforeTurn(1, kNoInk));
    EXPECT_FALSE(plan.Check(1, kOneStroke));
    EXPECT_TRUE(plan.BeforeTurn(1, kOneStroke)) << "drawn and turned before it rested";
    EXPECT_FALSE(plan.BeforeTurn(1, kOneStroke));
    EXPECT_FALSE(plan.Check(1, kOneStroke)) << "taken before the turn";
    EXPECT_FALSE(plan.Check(1, kOneStroke));
}

TEST(CapturePlan, ASlideLostIsTakenAgainWhenItsInkRests) {
    CapturePlan plan;
    EXPECT_FALSE(plan.Check(1, kOneStroke));
    EXPECT_TRUE(plan.Check(1, kOneStroke));
    EXPECT_FALSE(plan.Check(2, kNoInk));
    plan.ForgetTaken(1);
    EXPECT_FALSE(plan.Check(1, kOneStroke)) << "back on the page: a change, no rest yet";
    EXPECT_TRUE(plan.Check(1, kOneStroke)) << "the lost slide is taken again";
    EXPECT_FALSE(plan.Check(1, kOneStroke));
    plan.ForgetTaken(1);
    EXPECT_TRUE(plan.InkRests(1, kOneStroke)) << "or as the pointer lets go of it";
    EXPECT_FALSE(plan.InkRests(1, kOneStroke));
    plan.ForgetTaken(3);  // never taken: nothing to forget
    EXPECT_FALSE(plan.Check(3, kNoInk));
    EXPECT_FALSE(plan.Check(3, kNoInk)) << "a page without ink is never taken";
}

TEST(CapturePlan, WritesInkedPagesOnceEach) {
    CapturePlan plan;
    std::map<int, InkSignature> pages{{1, kOneStroke}, {2, kNoInk}, {3, kTwoStrokes}};
    EXPECT_EQ(plan.PagesToWrite(pages), (std::vector<int>{1, 3}));
    EXPECT_TRUE(plan.PagesToWrite(pages).empty()) << "nothing changed since";
    pages[1] = kGrown;
    pages[2] = kOneStroke;
    EXPECT_EQ(plan.PagesToWrite(pages), (std::vector<int>{1, 2}));
    plan.ForgetWritten(3);
    EXPECT_EQ(plan.PagesToWrite(pages), (std::vector<int>{3})) << "a failed write is tried again";
    pages[3] = kNoInk;
    EXPECT_TRUE(plan.PagesToWrite(pages).empty()) << "ink cleared: nothing to write";
}

TEST(CapturePlan, ResetStartsANewShow) {
    CapturePlan plan;
    const std::map<int, InkSignature> pages{{1, kOneStroke}};
    EXPECT_FALSE(plan.Check(1, kOneStroke));
    EXPECT_TRUE(plan.Check(1, kOneStroke));
    EXPECT_EQ(plan.PagesToWrite(pages).size(), 1u);
    plan.Reset();
    EXPECT_FALSE(plan.Check(1, kOneStroke)) << "no rest carried over from the last show";
    EXPECT_TRUE(plan.Check(1, kOneStroke));
    EXPECT_EQ(plan.PagesToWrite(pages).size(), 1u);
}

}  // namespace
}  // namespace tpt

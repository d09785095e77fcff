// Which slide each position holds, as the reads tell it.

#include <gtest/gtest.h>

#include "tool/core/SlideIdentity.h"

namespace tpt {
namespace {

TEST(SlideIdentity, APositionIsKeyedByItsSlideOnceARead) {
    SlideIdentity slides;
    EXPECT_EQ(slides.KeyFor(3), PositionPage(3)) << "before any read";
    // Learn returns the old and new key when a position's key changes, so that whatever is stored
    // under the old one can be moved. It returns nothing when there is no ID to learn.
    const auto moved = slides.Learn(3, 260);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->from, PositionPage(3));
    EXPECT_EQ(moved->to, SlidePage(260));
    EXPECT_EQ(slides.KeyFor(3), SlidePage(260));
    EXPECT_EQ(slides.PositionOf(SlidePage(260)), 3);
    EXPECT_EQ(slides.PositionOf(PositionPage(5)), 5);
    EXPECT_EQ(slides.PositionOf(SlidePage(999)), 0) << "not in this show";
    EXPECT_FALSE(slides.Learn(4, 0)) << "a program that gives no ID";
    EXPECT_EQ(slides.KeyFor(4), PositionPage(4));
}

TEST(SlideIdentity, ASlideThatMovedIsOnlyWhereItIsNow) {
    SlideIdentity slides;
    slides.Learn(3, 260);
    // A slide ID belongs to one position at a time: learning 260 at 4 takes it from 3, which falls
    // back to its position key.
    slides.Learn(4, 260);  // a slide inserted before it meanwhile
    EXPECT_EQ(slides.KeyFor(3), PositionPage(3));
    EXPECT_EQ(slides.PositionOf(SlidePage(260)), 4);
}

TEST(SlideIdentity, TheDeckNamesEveryPosition) {
    SlideIdentity slides;
    slides.Learn(9, 300);
    // The list's first entry is position 1, so 999 lands on 2 and 258 on 4. The deck replaces
    // everything learned before, including position 9.
    slides.LearnDeck({256, 999, 257, 258});
    EXPECT_EQ(slides.KeyFor(2), SlidePage(999));
    EXPECT_EQ(slides.PositionOf(SlidePage(258)), 4);
    EXPECT_EQ(slides.KeyFor(9), PositionPage(9)) << "what the deck does not hold is forgotten";
    slides.LearnDeck({});
    EXPECT_EQ(slides.KeyFor(2), SlidePage(999)) << "a deck without IDs changes nothing";
}

}  // namespace
}  // namespace tpt

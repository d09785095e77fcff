// Which slide each position holds, as the reads tell it.

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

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
    slides.LearnDeck({256, 999, 257, 258});
    slides.LearnShowIsDeck(true);
    EXPECT_EQ(slides.KeyFor(2), SlidePage(999));
    EXPECT_EQ(slides.PositionOf(SlidePage(258)), 4);
    EXPECT_EQ(slides.KeyFor(9), PositionPage(9)) << "what the deck does not hold is forgotten";
    slides.LearnDeck({});
    EXPECT_EQ(slides.KeyFor(2), SlidePage(999)) << "a deck without IDs changes nothing";
}

// The deck's IDs in deck order say nothing of a position until the show's range
// says the show runs through the whole deck: a custom show, a range or hidden
// slides count positions within the show.
TEST(SlideIdentity, UntilTheRangeIsReadTheDeckNamesNoPosition) {
    SlideIdentity slides;
    slides.LearnDeck({256, 257, 258, 259});
    EXPECT_EQ(slides.KeyFor(2), PositionPage(2));
    EXPECT_EQ(slides.PositionOf(SlidePage(258)), 0);
    slides.Learn(1, 258);  // a custom show that starts with the deck's third slide
    EXPECT_EQ(slides.KeyFor(1), SlidePage(258));
    EXPECT_EQ(slides.PositionOf(SlidePage(258)), 1);
    EXPECT_EQ(slides.PositionOf(SlidePage(256)), 0);
}

// How the show runs through the deck decides what a position is: a table of
// decks, ranges and reads, and what each position and slide is then.
struct PlaceCase {
    const char* what;
    std::vector<int32_t> deck;
    std::optional<bool> showIsDeck;                   // none: the range not read yet
    std::vector<std::pair<int32_t, int32_t>> reads;   // position, slide ID
    std::vector<std::pair<int32_t, PageKey>> keys;    // position, its page
    std::vector<std::pair<int32_t, int32_t>> places;  // slide ID, its position (0: none)
    bool placed;
};

TEST(SlideIdentity, ThePositionsAreTheDecksOnlyInAShowOfTheWholeDeck) {
    const std::vector<PlaceCase> cases = {
        {"the whole deck",
         {256, 999, 257},
         true,
         {},
         {{1, SlidePage(256)}, {2, SlidePage(999)}, {3, SlidePage(257)}, {4, PositionPage(4)}},
         {{999, 2}, {700, 0}},
         true},
        {"the range not read yet",
         {256, 999, 257},
         std::nullopt,
         {},
         {{2, PositionPage(2)}},
         {{999, 0}},
         false},
        {"a custom show (or a range, or hidden slides)",
         {256, 257, 258, 259},
         false,
         {{1, 258}},
         {{1, SlidePage(258)}, {2, PositionPage(2)}, {3, PositionPage(3)}},
         {{258, 1}, {256, 0}, {257, 0}},
         true},
        {"a read names a slide where the deck had another",
         {256, 257, 258},
         true,
         {{2, 300}},
         {{2, SlidePage(300)}, {3, SlidePage(258)}},
         {{257, 0}, {300, 2}},
         true},
        {"a program that names no slides", {}, true, {}, {{2, PositionPage(2)}}, {{256, 0}}, false},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        SlideIdentity slides;
        if (!c.deck.empty())
            slides.LearnDeck(c.deck);
        if (c.showIsDeck)
            slides.LearnShowIsDeck(*c.showIsDeck);
        for (const auto& [position, id] : c.reads)
            slides.Learn(position, id);
        for (const auto& [position, key] : c.keys)
            EXPECT_EQ(slides.KeyFor(position), key) << "position " << position;
        for (const auto& [id, position] : c.places)
            EXPECT_EQ(slides.PositionOf(SlidePage(id)), position) << "slide " << id;
        EXPECT_EQ(slides.Placed(), c.placed);
    }
    SlideIdentity none;
    none.LearnDeck({});
    EXPECT_TRUE(none.Placed()) << "a deck read that names no slides has nothing to place";
}

// The same deck read again (a show back from a pause) keeps what the reads and
// the range told; another deck (a slide added) is placed again.
TEST(SlideIdentity, ADeckReadAgainKeepsItsPlacesAnotherIsPlacedAgain) {
    SlideIdentity slides;
    slides.LearnDeck({256, 257, 258});
    slides.LearnShowIsDeck(false);
    slides.Learn(2, 258);
    slides.LearnDeck({256, 257, 258});
    EXPECT_TRUE(slides.Placed());
    EXPECT_EQ(slides.KeyFor(2), SlidePage(258));
    slides.LearnDeck({256, 300, 257, 258});
    EXPECT_FALSE(slides.Placed()) << "the range is read again";
    EXPECT_EQ(slides.KeyFor(2), PositionPage(2));
}

// Where the last show ended, in this show: the slide's place where it is known
// to be in the show, the position where the program names no slides.
struct GoBackCase {
    const char* what;
    std::vector<int32_t> deck;
    bool showIsDeck;
    std::vector<std::pair<int32_t, int32_t>> reads;
    int32_t lastPosition, lastSlideId, count;
    int32_t expected;
};

TEST(SlideIdentity, TheWayBackGoesToTheSlidesPlaceInThisShow) {
    const std::vector<GoBackCase> cases = {
        {"the whole deck, a slide inserted before", {256, 257, 999, 258}, true, {}, 3, 258, 4, 4},
        {"the whole deck, the slide gone", {256, 257}, true, {}, 3, 700, 2, 0},
        {"a custom show: a deck index names another slide",
         {256, 257, 258, 259},
         false,
         {},
         3,
         258,
         2,
         0},
        {"a custom show whose read named the slide",
         {256, 257, 258, 259},
         false,
         {{2, 258}},
         3,
         258,
         2,
         2},
        {"no slide IDs: the position", {}, true, {}, 3, 0, 5, 3},
        {"no slide IDs: past the show's end", {}, true, {}, 7, 0, 5, 0},
        {"the last show named none, this one does", {256, 257, 258}, true, {}, 3, 0, 3, 3},
    };
    for (const GoBackCase& c : cases) {
        SCOPED_TRACE(c.what);
        SlideIdentity slides;
        slides.LearnDeck(c.deck);
        slides.LearnShowIsDeck(c.showIsDeck);
        for (const auto& [position, id] : c.reads)
            slides.Learn(position, id);
        EXPECT_EQ(slides.GoBackPosition(c.lastPosition, c.lastSlideId, c.count), c.expected);
    }
}

}  // namespace
}  // namespace tpt

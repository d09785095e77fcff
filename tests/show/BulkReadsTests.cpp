// The deck and the show's range read a part at a time: which part each read
// is asked for, as reads answer, do not come back in time, or find another
// deck.

#include "tool/show/BulkReads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace tpt {
namespace {

using Part = BulkStep::Part;
constexpr Part kNone = Part::None;
constexpr Part kDeck = Part::Deck;
constexpr Part kRange = Part::Range;

// The ID of the deck's slide i in these cases; every seventh slide is hidden.
int IdOf(int slide) {
    return 1000 + slide;
}
bool HiddenAt(int slide) {
    return slide % 7 == 0;
}

// One read: when it began, the part it is asked for (first, last), and what
// came of it.
struct Read {
    uint64_t at;
    Part part;
    int first;
    int last;
    enum { Answered, TimedOut } outcome = Answered;
    int count = 0;        // the deck's count the read found
    int slides = 0;       // how many slides of its part it read
    bool broken = false;  // a slide gave nothing
    bool named = false;   // the show is a named show (a range's first part)
};

// What is told after the reads.
struct Told {
    bool deck;
    size_t ids;  // how many slide IDs
    std::optional<bool> showIsDeck;
    int showCount;
};

struct Case {
    const char* what;
    std::vector<Read> reads;
    Told told;
    uint32_t generationFrom = 0;  // reads from this index on are of another show (0: none)
};

BulkAnswer AnswerTo(const BulkStep& step, const Read& read) {
    BulkAnswer answer;
    answer.deckCount = read.count;
    answer.broken = read.broken;
    if (step.part == kDeck && step.first == 1)
        answer.aspect = 1.5f;
    if (step.part == kRange && step.first == 1) {
        answer.settings.type = read.named ? ShowRangeType::Named : ShowRangeType::All;
        answer.settings.namedCount = read.named ? std::optional<int>(4) : std::nullopt;
    }
    for (int slide = step.first; slide < step.first + read.slides; ++slide)
        answer.values.push_back(step.part == kDeck ? IdOf(slide) : HiddenAt(slide) ? 1 : 0);
    return answer;
}

TEST(BulkReads, EachReadAddsAPartWhereTheLastEnded) {
    constexpr uint64_t kWait = BulkReads::kFirstBackOffMs;
    constexpr int kPer = BulkReads::kSlidesPerRead;
    const Case cases[] = {
        {"a small deck: one part each",
         {{0, kDeck, 1, kPer, Read::Answered, 5, 5},
          {400, kRange, 1, 5, Read::Answered, 5, 5},
          {800, kNone, 1, 0, Read::Answered, 5}},
         {true, 5, true, 5}},
        {"a large deck, each part as far as its time allowed",
         {{0, kDeck, 1, kPer, Read::Answered, 450, 150},
          {100, kDeck, 151, 150 + kPer, Read::Answered, 450, kPer},
          {200, kDeck, 351, 450, Read::Answered, 450, 100},
          {300, kRange, 1, kPer, Read::Answered, 450, 120},
          {400, kRange, 121, 120 + kPer, Read::Answered, 450, kPer},
          {500, kRange, 321, 450, Read::Answered, 450, 130},
          {600, kNone, 1, 0, Read::Answered, 450}},
         {true, 450, false, 450 - 450 / 7}},
        {"a read that does not come back: the next part waits, and is smaller",
         {{0, kDeck, 1, kPer, Read::Answered, 300, 100},
          {100, kDeck, 101, 300, Read::TimedOut},
          {99 + kWait, kNone, 1, 0, Read::Answered, 300},
          {100 + kWait, kDeck, 101, 100 + kPer / 2, Read::TimedOut},
          // Waits twice as long after the second.
          {99 + kWait + 2 * kWait, kNone, 1, 0, Read::Answered, 300},
          {100 + kWait + 2 * kWait, kDeck, 101, 100 + kPer / 4, Read::Answered, 300, 50},
          // Answered: the wait is the first again, the part stays small.
          {9000, kDeck, 151, 150 + kPer / 4, Read::TimedOut},
          {9000 + kWait - 1, kNone, 1, 0, Read::Answered, 300},
          {9000 + kWait, kDeck, 151, 150 + kPer / 8, Read::Answered, 300, kPer / 8}},
         {false, 0, std::nullopt, 0}},
        {"the slide count changes: the deck is read again from its first slide",
         {{0, kDeck, 1, kPer, Read::Answered, 300, 100},
          {100, kDeck, 101, 300, Read::Answered, 301, 100},
          {200, kDeck, 1, kPer, Read::Answered, 301, kPer},
          {300, kDeck, 201, 301, Read::Answered, 301, 101},
          {400, kRange, 1, kPer, Read::Answered, 301, 10},
          // A read of the position alone finds another count too.
          {500, kRange, 11, 10 + kPer, Read::Answered, 302, 0},
          {600, kDeck, 1, kPer, Read::Answered, 302, 302 > kPer ? kPer : 302},
          {700, kDeck, 201, 302, Read::Answered, 302, 102}},
         {true, 302, std::nullopt, 0}},
        {"a read that finds no count reads the same part again",
         {{0, kDeck, 1, kPer, Read::Answered, 0, 0},
          {400, kDeck, 1, kPer, Read::Answered, 0, 0},
          {800, kDeck, 1, kPer, Read::Answered, 6, 6}},
         {true, 6, std::nullopt, 0}},
        {"a program that gives no IDs: the deck is told without them",
         {{0, kDeck, 1, kPer, Read::Answered, 300, 40, true},
          {100, kRange, 1, kPer, Read::Answered, 300, 40, true},
          {200, kNone, 1, 0, Read::Answered, 300}},
         {true, 0, true, 300}},
        {"a named show asks no slide whether it is hidden",
         {{0, kDeck, 1, kPer, Read::Answered, 12, 12},
          {100, kRange, 1, 12, Read::Answered, 12, 0, false, true},
          {200, kNone, 1, 0, Read::Answered, 12}},
         {true, 12, false, 4}},
        {"more slides than are asked: the first of them",
         {{0, kDeck, 1, kPer, Read::Answered, 2500, kPer}},
         {false, 0, std::nullopt, 0}},
        {"another show: everything afresh",
         {{0, kDeck, 1, kPer, Read::Answered, 300, 100},
          {100, kDeck, 101, 300, Read::TimedOut},
          {200, kDeck, 1, kPer, Read::Answered, 300, kPer},
          {300, kDeck, 201, 300, Read::Answered, 300, 100}},
         {true, 300, std::nullopt, 0},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BulkReads bulk;
        for (size_t i = 0; i < c.reads.size(); ++i) {
            const Read& read = c.reads[i];
            SCOPED_TRACE("read " + std::to_string(i + 1));
            const uint32_t generation = c.generationFrom != 0 && i >= c.generationFrom ? 2 : 1;
            const BulkStep step = bulk.Next(generation, read.at);
            ASSERT_EQ(step.part, read.part);
            if (step.part != kNone) {
                EXPECT_EQ(step.first, read.first);
                EXPECT_EQ(step.last, read.last);
                EXPECT_EQ(step.budgetMs, BulkReads::kBudgetMs);
            }
            if (read.outcome == Read::TimedOut)
                bulk.TimedOut(step, read.at);
            else
                bulk.Took(step, AnswerTo(step, read), read.at);
        }
        EXPECT_EQ(bulk.DeckToTell(), c.told.deck);
        if (c.told.deck) {
            EXPECT_FLOAT_EQ(bulk.Aspect(), 1.5f);
            ASSERT_EQ(bulk.SlideIds().size(), c.told.ids);
            for (size_t i = 0; i < c.told.ids; ++i)
                EXPECT_EQ(bulk.SlideIds()[i], IdOf(static_cast<int>(i) + 1)) << i;
        }
        EXPECT_EQ(bulk.ShowIsDeckToTell(), c.told.showIsDeck);
        EXPECT_EQ(bulk.ShowCount(), c.told.showCount);
    }
}

// What is read is told once; a deck read again (another count) is told again.
TEST(BulkReads, WhatIsReadIsToldOnceUntilTheDeckChanges) {
    BulkReads bulk;
    auto readAll = [&](int count, uint64_t at) {
        for (int i = 0; i < 20; ++i) {
            const BulkStep step = bulk.Next(1, at + static_cast<uint64_t>(i));
            // As the automation does: no further than the deck's count.
            const int last = std::min(step.last, count);
            Read read{at,
                      step.part,
                      step.first,
                      step.last,
                      Read::Answered,
                      count,
                      step.part == kNone ? 0 : last - step.first + 1};
            bulk.Took(step, AnswerTo(step, read), at);
        }
    };
    readAll(30, 0);
    EXPECT_TRUE(bulk.DeckToTell());
    EXPECT_EQ(bulk.ShowIsDeckToTell(), std::optional<bool>(false));
    EXPECT_EQ(bulk.ShowCount(), 26);
    bulk.Told();
    EXPECT_FALSE(bulk.DeckToTell());
    EXPECT_EQ(bulk.ShowIsDeckToTell(), std::nullopt);
    EXPECT_FALSE(bulk.UnderWay(100));
    readAll(30, 100);
    EXPECT_FALSE(bulk.DeckToTell()) << "the same deck told twice";
    // Not told (the report was not delivered): still to tell at the next read.
    readAll(6, 200);
    EXPECT_TRUE(bulk.DeckToTell());
    EXPECT_EQ(bulk.SlideIds().size(), 6u);
    EXPECT_EQ(bulk.ShowIsDeckToTell(), std::optional<bool>(true));
    readAll(6, 300);
    EXPECT_TRUE(bulk.DeckToTell());
    bulk.Told();
    EXPECT_FALSE(bulk.DeckToTell());
}

// The reads come soon while parts are under way, not while they wait.
TEST(BulkReads, UnderWayWhileMoreIsToComeAndNotWhileWaiting) {
    BulkReads bulk;
    EXPECT_FALSE(bulk.UnderWay(0)) << "nothing read yet: the reads' own rhythm";
    BulkStep step = bulk.Next(1, 0);
    bulk.Took(step, AnswerTo(step, {0, kDeck, 1, 0, Read::Answered, 0, 0}), 0);
    EXPECT_FALSE(bulk.UnderWay(0)) << "no deck found: no hurry";
    step = bulk.Next(1, 10);
    bulk.Took(step, AnswerTo(step, {0, kDeck, 1, 0, Read::Answered, 500, 50}), 10);
    EXPECT_TRUE(bulk.UnderWay(10));
    step = bulk.Next(1, 20);
    bulk.TimedOut(step, 20);
    EXPECT_FALSE(bulk.UnderWay(21));
    EXPECT_EQ(bulk.SlidesPerRead(), BulkReads::kSlidesPerRead / 2);
    EXPECT_TRUE(bulk.UnderWay(20 + BulkReads::kFirstBackOffMs));
    // Halved down to the fewest, the waits doubled up to the longest.
    for (int i = 0; i < 12; ++i)
        bulk.TimedOut(BulkStep{kDeck, 51, 60, BulkReads::kBudgetMs}, 1000);
    EXPECT_EQ(bulk.SlidesPerRead(), BulkReads::kFewestSlidesPerRead);
    EXPECT_EQ(bulk.Next(1, 1000 + BulkReads::kLongestBackOffMs - 1).part, kNone);
    EXPECT_EQ(bulk.Next(1, 1000 + BulkReads::kLongestBackOffMs).part, kDeck);
}

}  // namespace
}  // namespace tpt

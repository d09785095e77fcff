// The poller's reports handed to the user-interface thread: a report not yet
// taken gives way to a newer one, but what it learnt of the deck, of the show's
// range and of a move asked for goes on in the newer one (the poller reads the
// deck once a show and does not read it again for a report that was replaced).

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tool/core/ReportMailbox.h"

namespace tpt {
namespace {

// A read at position (0: one that failed, telling no count either).
PositionReport Read(int position, uint32_t generation = 1) {
    PositionReport report;
    report.position = position;
    report.count = position > 0 ? 4 : 0;
    report.generation = generation;
    return report;
}

PositionReport DeckRead(int position, std::vector<int> ids, float aspect) {
    PositionReport report = Read(position);
    report.deckRead = true;
    report.slideIds = std::move(ids);
    report.aspect = aspect;
    return report;
}

PositionReport RangeRead(int position, bool wholeDeck) {
    PositionReport report = Read(position);
    report.showIsDeck = wholeDeck;
    return report;
}

PositionReport MoveRead(int position, int asked, bool moved) {
    PositionReport report = Read(position);
    report.moveAsked = asked;
    report.moved = moved;
    return report;
}

struct Taken {
    int position = 0;
    bool deckRead = false;
    std::vector<int> slideIds;
    float aspect = 0;
    std::optional<bool> showIsDeck;
    int moveAsked = 0;
    bool moved = false;
};

struct MailboxCase {
    const char* what;
    std::vector<PositionReport> put;  // none taken in between
    Taken taken;
};

TEST(ReportMailbox, WhatAReportLearntGoesOnInTheOneThatReplacesIt) {
    const std::optional<bool> unknown;
    const std::vector<int> none;
    const std::vector<MailboxCase> cases = {
        {"one report as it came",
         {DeckRead(1, {256, 257}, 1.5f)},
         {1, true, {256, 257}, 1.5f, unknown, 0, false}},
        {"the deck read under plain reads",
         {DeckRead(1, {256, 257}, 1.5f), Read(2), Read(3)},
         {3, true, {256, 257}, 1.5f, unknown, 0, false}},
        {"a newer deck read holds",
         {DeckRead(1, {256, 257}, 1.5f), DeckRead(2, {256, 300, 257}, 1.25f)},
         {2, true, {256, 300, 257}, 1.25f, unknown, 0, false}},
        {"the deck and then the range",
         {DeckRead(1, {256, 257}, 1.5f), RangeRead(1, false), Read(2)},
         {2, true, {256, 257}, 1.5f, false, 0, false}},
        {"a range read before a new deck read is of the old deck",
         {RangeRead(1, true), DeckRead(2, {256, 300, 257}, 1.5f)},
         {2, true, {256, 300, 257}, 1.5f, unknown, 0, false}},
        {"a failed read under a deck read not yet taken",
         {DeckRead(1, {256, 257}, 1.5f), Read(0)},
         {1, true, {256, 257}, 1.5f, unknown, 0, false}},
        {"a move asked for and made",
         {MoveRead(1, 7, true), Read(7)},
         {7, false, none, 0, unknown, 7, true}},
        {"a move that could not be made",
         {MoveRead(1, 7, false), Read(1)},
         {1, false, none, 0, unknown, 7, false}},
        {"a later move holds",
         {MoveRead(1, 7, false), MoveRead(1, 9, false)},
         {1, false, none, 0, unknown, 9, false}},
        {"a report of another show carries nothing",
         {DeckRead(1, {256, 257}, 1.5f), MoveRead(1, 7, false), Read(4, 2)},
         {4, false, none, 0, unknown, 0, false}},
    };
    for (const MailboxCase& c : cases) {
        SCOPED_TRACE(c.what);
        ReportMailbox mailbox;
        for (const PositionReport& report : c.put)
            mailbox.Put(report);
        const std::optional<PositionReport> report = mailbox.Take();
        ASSERT_TRUE(report);
        EXPECT_EQ(report->position, c.taken.position) << "the newest read's position";
        EXPECT_EQ(report->deckRead, c.taken.deckRead);
        EXPECT_EQ(report->slideIds, c.taken.slideIds);
        EXPECT_FLOAT_EQ(report->aspect, c.taken.aspect);
        EXPECT_EQ(report->showIsDeck, c.taken.showIsDeck);
        EXPECT_EQ(report->moveAsked, c.taken.moveAsked);
        EXPECT_EQ(report->moved, c.taken.moved);
        EXPECT_FALSE(mailbox.Take()) << "taken once";
    }
}

}  // namespace
}  // namespace tpt

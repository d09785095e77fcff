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
    plan.SlideKept(1);
    EXPECT_FALSE(plan.BeforeTurn(1, kOneStroke));
    EXPECT_FALSE(plan.Check(1, kOneStroke)) << "taken before the turn";
    EXPECT_FALSE(plan.Check(1, kOneStroke));
}

// The ink rests and the presenter turns at once: the picture asked for as
// the pointer let go is not confirmed yet (a turn overtakes it), so it is
// asked again before the turn; once kept, a turn asks nothing.
TEST(CapturePlan, BeforeTurnTakesAgainWhileTheLastPictureIsUnconfirmed) {
    CapturePlan plan;
    EXPECT_TRUE(plan.InkRests(1, kOneStroke));
    EXPECT_FALSE(plan.InkRests(1, kOneStroke)) << "asked already; resting asks no more";
    EXPECT_FALSE(plan.Check(1, kOneStroke));
    EXPECT_FALSE(plan.Check(1, kOneStroke)) << "a check does not ask twice either";
    EXPECT_TRUE(plan.BeforeTurn(1, kOneStroke)) << "unconfirmed before a turn";
    EXPECT_TRUE(plan.BeforeTurn(1, kOneStroke)) << "still unconfirmed";
    plan.SlideKept(1);
    EXPECT_FALSE(plan.BeforeTurn(1, kOneStroke)) << "confirmed";
    EXPECT_TRUE(plan.BeforeTurn(1, kTwoStrokes)) << "new ink";
}

// What the writer made of a picture, and what is asked next.
TEST(CapturePlan, EveryOutcomeOfAPictureDecidesWhetherItIsAskedAgain) {
    struct Case {
        const char* name;
        void (CapturePlan::*outcome)(int);
        bool askedAtRest;  // the ink rests again on that page
    };
    const Case cases[] = {
        {"kept", &CapturePlan::SlideKept, false},
        {"overtaken by a turn", &CapturePlan::ForgetTaken, true},
        {"failed", &CapturePlan::SlideFailed, true},
        {"given up", &CapturePlan::SlideGivenUp, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturePlan plan;
        ASSERT_TRUE(plan.InkRests(2, kOneStroke));
        (plan.*c.outcome)(2);
        EXPECT_EQ(plan.InkRests(2, kOneStroke), c.askedAtRest);
        EXPECT_TRUE(plan.InkRests(2, kTwoStrokes)) << "new ink is always taken";
    }
    // A window that keeps giving nothing is not asked forever.
    CapturePlan plan;
    for (int i = 0; i < CapturePlan::kMostFailures; ++i) {
        ASSERT_TRUE(plan.InkRests(3, kOneStroke)) << i;
        plan.SlideFailed(3);
    }
    EXPECT_FALSE(plan.InkRests(3, kOneStroke));
    EXPECT_FALSE(plan.BeforeTurn(3, kOneStroke));
    EXPECT_TRUE(plan.InkRests(3, kGrown)) << "changed ink is tried again";
    plan.SlideFailed(3);
    plan.SlideKept(7);  // never asked: nothing happens
    EXPECT_TRUE(plan.InkRests(7, kOneStroke));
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
    // A slide taken again (after one lost to a turn) is written with the same ink.
    ASSERT_TRUE(plan.InkRests(2, kOneStroke));
    plan.SlideKept(2);
    EXPECT_EQ(plan.PagesToWrite(pages), (std::vector<int>{2}));
}

// During the show a page is written once it rests: turned away from with its
// slide's picture confirmed (or none to come), or shown and left alone for
// kChecksBeforeWrite checks. Each case: what happened to page 1 (shown on
// page 2 unless it says otherwise), and whether it is written then.
TEST(CapturePlan, PagesAreWrittenDuringTheShowAsTheyRest) {
    enum class Slide { None, Asked, Kept, Lost, Failed, GivenUp };
    const struct {
        const char* name;
        Slide slide;
        int shown;
        int quietChecks;  // calls before the one that is looked at
        bool written;
    } cases[] = {
        {"turned away from, its slide kept", Slide::Kept, 2, 0, true},
        {"turned away from, its picture not confirmed yet", Slide::Asked, 2, 0, false},
        {"turned away from, its picture lost to a turn", Slide::Lost, 2, 0, false},
        {"turned away from, never taken (it is when shown)", Slide::None, 2, 0, false},
        {"turned away from, no picture can be made", Slide::Failed, 2, 0, true},
        {"turned away from, the show did not answer", Slide::GivenUp, 2, 0, true},
        {"shown, just drawn on", Slide::Kept, 1, 0, false},
        {"shown, left alone one check too few", Slide::Kept, 1, CapturePlan::kChecksBeforeWrite - 1,
         false},
        {"shown, left alone long enough", Slide::Kept, 1, CapturePlan::kChecksBeforeWrite, true},
        {"shown a while, its picture not confirmed", Slide::Asked, 1,
         CapturePlan::kChecksBeforeWrite, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CapturePlan plan;
        switch (c.slide) {
            case Slide::None:
                break;
            case Slide::Asked:
                ASSERT_TRUE(plan.InkRests(1, kOneStroke));
                break;
            case Slide::Kept:
                ASSERT_TRUE(plan.InkRests(1, kOneStroke));
                plan.SlideKept(1);
                break;
            case Slide::Lost:
                ASSERT_TRUE(plan.InkRests(1, kOneStroke));
                plan.ForgetTaken(1);
                break;
            case Slide::Failed:
                for (int i = 0; i < CapturePlan::kMostFailures; ++i) {
                    ASSERT_TRUE(plan.InkRests(1, kOneStroke));
                    plan.SlideFailed(1);
                }
                break;
            case Slide::GivenUp:
                ASSERT_TRUE(plan.InkRests(1, kOneStroke));
                plan.SlideGivenUp(1);
                break;
        }
        const std::map<int, InkSignature> pages{{1, kOneStroke}};
        for (int i = 0; i < c.quietChecks; ++i)
            ASSERT_TRUE(plan.RestingPagesToWrite(pages, c.shown).empty()) << i;
        EXPECT_EQ(plan.RestingPagesToWrite(pages, c.shown),
                  c.written ? std::vector<int>{1} : std::vector<int>{});
        if (c.written) {
            EXPECT_TRUE(plan.RestingPagesToWrite(pages, c.shown).empty()) << "once for this ink";
        }
        // Whatever was not written as it rested is written at the end.
        EXPECT_EQ(plan.PagesToWrite(pages), c.written ? std::vector<int>{} : std::vector<int>{1});
    }
}

TEST(CapturePlan, AShownPageWrittenWhileItRestsIsWrittenAgainOnceItRestsWithMoreInk) {
    CapturePlan plan;
    std::map<int, InkSignature> pages{{1, kOneStroke}, {-1, kTwoStrokes}};
    ASSERT_TRUE(plan.InkRests(1, kOneStroke));
    plan.SlideKept(1);
    // The board's page -1 is up: its ink needs no slide, page 1 rests unseen.
    EXPECT_EQ(plan.RestingPagesToWrite(pages, -1), (std::vector<int>{1}));
    for (int i = 1; i < CapturePlan::kChecksBeforeWrite; ++i)
        EXPECT_TRUE(plan.RestingPagesToWrite(pages, -1).empty());
    EXPECT_EQ(plan.RestingPagesToWrite(pages, -1), (std::vector<int>{-1}));
    // Drawn on again: the quiet checks count from the change.
    pages[-1] = {3, 30, 11};
    for (int i = 0; i < CapturePlan::kChecksBeforeWrite; ++i)
        EXPECT_TRUE(plan.RestingPagesToWrite(pages, -1).empty()) << i;
    EXPECT_EQ(plan.RestingPagesToWrite(pages, -1), (std::vector<int>{-1}));
    EXPECT_TRUE(plan.PagesToWrite(pages).empty()) << "the end has nothing left to write";
    // A picture lost after the page was written (a late turn) is written again.
    plan.ForgetTaken(1);
    EXPECT_EQ(plan.PagesToWrite(pages), (std::vector<int>{1}));
}

TEST(CapturePlan, AWrittenPageWhoseInkWentIsToldOnce) {
    CapturePlan plan;
    std::map<int, InkSignature> pages{{1, kOneStroke}, {2, kTwoStrokes}, {-1, kOneStroke}};
    EXPECT_EQ(plan.PagesToWrite(pages), (std::vector<int>{-1, 1, 2}));
    EXPECT_TRUE(plan.WrittenWithoutInk(pages).empty());
    pages[1] = kNoInk;  // cleared
    pages.erase(-1);    // gone altogether
    EXPECT_EQ(plan.WrittenWithoutInk(pages), (std::vector<int>{-1, 1}));
    EXPECT_TRUE(plan.WrittenWithoutInk(pages).empty()) << "told once";
    pages[1] = kOneStroke;  // drawn again: written again
    EXPECT_EQ(plan.PagesToWrite(pages), (std::vector<int>{1}));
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

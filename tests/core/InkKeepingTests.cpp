// Keeping a presentation's ink between its shows, through a real store in a
// folder of the test's own: what is offered back, what a restore puts where,
// and what the file keeps of what was not taken back.

#include <gtest/gtest.h>

#include <chrono>

#include "support/TestPaths.h"
#include "support/Wait.h"
#include "tool/core/InkKeeping.h"
#include "tool/core/KeptInkConversion.h"
#include "tool/inkstore/KeptInkFiles.h"
#include "tool/inkstore/KeptInkFormat.h"

namespace tpt {
namespace {

using namespace std::chrono_literals;

Stroke Row(float y) {
    return Stroke({{10, y}, {30, y}, {50, y}}, 0xFFFF0000, 4.0f, true, true);
}

KeptPage Page(SlideBinding binding, int key, float y) {
    StrokeList list;
    list.push_back({1, Row(y)});
    const PageKey page = binding == SlideBinding::SlideId ? SlidePage(key)
                         : binding == SlideBinding::Board ? BoardPage(key)
                                                          : PositionPage(key);
    return ToKeptPage(page, list);
}

PresentationFacts Deck(std::vector<int32_t> ids) {
    PresentationFacts facts;
    facts.name = L"Lesson.pptx";
    facts.fullName = L"C:\\Decks\\Lesson.pptx";
    facts.count = static_cast<int>(ids.size());
    facts.aspect = 16.0f / 9;
    facts.deckRead = true;
    facts.slideIds = std::move(ids);
    facts.slides.LearnDeck(facts.slideIds);
    facts.slides.LearnShowIsDeck(
        true);  // the whole deck: where the last show ended is its slide's place
    return facts;
}

class InkKeepingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        keeping.onLoadedElsewhere = [this] { arrived = true; };
        keeping.onOffer = [this](const RestoreChoices& c) { offers.push_back(c); };
        store.Start();
    }
    void TearDown() override { store.Stop(); }

    void Keep(const KeptInk& ink) {
        ASSERT_EQ(SaveKeptInk(folder.Path() + L"\\" +
                                  KeptInkFileName(ink.fullName, ink.title, ink.slideCount),
                              ink),
                  0u);
    }
    // A show of the deck starting at position (its first read has come).
    void StartShow(const PresentationFacts& facts, int position) {
        arrived = false;
        keeping.ShowStarting();
        keeping.OnPresentation(facts);
        ASSERT_TRUE(test::WaitUntil([&] { return arrived.load() || store.Idle(); }, 10s));
        ASSERT_TRUE(test::WaitUntil([&] { return store.Idle(); }, 10s));
        keeping.TakeLoaded(ShowPlace{position, 0}, 1000);
    }
    std::optional<KeptInk> Saved() {
        EXPECT_TRUE(test::WaitUntil([&] { return store.Idle(); }, 10s));
        const auto names = [&] {
            std::vector<KeptFileEntry> files;
            ListKeptFiles(folder.Path(), files);
            return files;
        }();
        if (names.size() != 1)
            return std::nullopt;
        return LoadKeptInk(folder.Path() + L"\\" + names[0].name);
    }

    test::TempFolder folder{L"tpt-keeping"};
    InkDocument ink;
    KeptInkStore store{folder.Path()};
    InkKeeping keeping{ink, store};
    std::atomic<bool> arrived{false};
    std::vector<RestoreChoices> offers;
};

TEST_F(InkKeepingTest, OffersThePagesWhoseSlidesAreInTheShowAndWhereTheLastShowEnded) {
    KeptInk kept;
    kept.fullName = L"C:\\Decks\\Lesson.pptx";
    kept.title = L"Lesson.pptx";
    kept.slideCount = 4;
    kept.lastPosition = 3;
    kept.lastSlideId = 258;
    kept.pages = {Page(SlideBinding::SlideId, 258, 100), Page(SlideBinding::SlideId, 700, 200)};
    ASSERT_NO_FATAL_FAILURE(Keep(kept));

    // Slide 999 inserted before 258; slide 700 is gone.
    ASSERT_NO_FATAL_FAILURE(StartShow(Deck({256, 257, 999, 258}), 1));
    EXPECT_EQ(keeping.Offer(), (RestoreChoices{1, 4}));

    EXPECT_EQ(keeping.TakeGoBack(), 4);
    EXPECT_EQ(keeping.Offer(), (RestoreChoices{1, 0}));
    const std::vector<PageKey> restored = keeping.Restore();
    EXPECT_EQ(restored, (std::vector<PageKey>{SlidePage(258)}));
    ASSERT_NE(ink.Strokes(SlidePage(258)), nullptr);
    EXPECT_EQ(ink.Strokes(SlidePage(258))->size(), 1u);
    EXPECT_TRUE(ink.CanUndo(SlidePage(258))) << "a restore is an undoable step";
    EXPECT_FALSE(keeping.Offer().Any()) << "only the close button was left";
    EXPECT_FALSE(offers.empty());
    EXPECT_FALSE(offers.back().Any());

    // The slide that is gone keeps its ink in the file.
    keeping.ShowEnded(ShowPlace{4, 258}, 2000);
    const std::optional<KeptInk> saved = Saved();
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->pages.size(), 2u);
    EXPECT_EQ(saved->lastPosition, 4);
    EXPECT_EQ(saved->lastSlideId, 258);
    bool goneKept = false;
    for (const KeptPage& page : saved->pages)
        goneKept = goneKept || (page.binding == SlideBinding::SlideId && page.key == 700);
    EXPECT_TRUE(goneKept);
}

// The board's pages are kept with the slides' and come back onto the board;
// what was drawn on the program's own black screen is not kept.
TEST_F(InkKeepingTest, TheBoardsPagesAreKeptAndTheProgramsScreensAreNot) {
    ASSERT_NO_FATAL_FAILURE(StartShow(Deck({256, 257}), 1));
    ink.BeginStroke(SlidePage(256), Row(100));
    ink.BeginStroke(BoardPage(1), Row(200));
    ink.BeginStroke(BoardPage(3), Row(300));
    ink.BeginStroke(ScreenPage(ShowScreen::Black), Row(400));
    keeping.ShowEnded(ShowPlace{1, 256}, 2000);
    std::optional<KeptInk> saved = Saved();
    ASSERT_TRUE(saved);
    std::vector<PageKey> keys;
    for (const KeptPage& page : saved->pages)
        keys.push_back(KeyOf(page));
    EXPECT_EQ(keys, (std::vector<PageKey>{SlidePage(256), BoardPage(1), BoardPage(3)}));

    // The next show of the presentation is offered all three and puts each back.
    ink.ClearAll();
    ASSERT_NO_FATAL_FAILURE(StartShow(Deck({256, 257}), 2));
    EXPECT_EQ(keeping.Offer(), (RestoreChoices{3, 0}));
    const std::vector<PageKey> restored = keeping.Restore();
    EXPECT_EQ(restored, (std::vector<PageKey>{SlidePage(256), BoardPage(1), BoardPage(3)}));
    ASSERT_NE(ink.Strokes(BoardPage(3)), nullptr);
    EXPECT_EQ(ink.Strokes(BoardPage(3))->at(0).stroke.Points()[0].y, 300);
}

TEST_F(InkKeepingTest, InkNotTakenBackStaysUnderWhatIsDrawnOnItsSlide) {
    KeptInk kept;
    kept.fullName = L"C:\\Decks\\Lesson.pptx";
    kept.title = L"Lesson.pptx";
    kept.slideCount = 3;
    kept.pages = {Page(SlideBinding::SlideId, 257, 100)};
    ASSERT_NO_FATAL_FAILURE(Keep(kept));
    ASSERT_NO_FATAL_FAILURE(StartShow(Deck({256, 257, 258}), 2));
    EXPECT_EQ(keeping.Offer(), (RestoreChoices{1, 0})) << "the show is not at its beginning";
    keeping.CloseOffer();  // the presenter draws instead
    ink.BeginStroke(SlidePage(257), Row(300));
    keeping.ShowEnded(ShowPlace{2, 257}, 2000);
    const std::optional<KeptInk> saved = Saved();
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->pages.size(), 1u);
    ASSERT_EQ(saved->pages[0].strokes.size(), 2u) << "the old stroke, then the new one";
    EXPECT_EQ(saved->pages[0].strokes[0].points[0].y, 100);
    EXPECT_EQ(saved->pages[0].strokes[1].points[0].y, 300);
}

TEST_F(InkKeepingTest, DuringTheShowInkIsSavedOnceItChangesAtMostEvery20Seconds) {
    ASSERT_NO_FATAL_FAILURE(StartShow(Deck({256, 257}), 1));
    EXPECT_FALSE(keeping.Offer().Any()) << "nothing kept yet";
    keeping.Tick(ShowPlace{1, 256}, 5000);
    EXPECT_FALSE(Saved()) << "no ink, no file";
    ink.BeginStroke(SlidePage(256), Row(100));
    keeping.Tick(ShowPlace{1, 256}, 6000);
    std::optional<KeptInk> saved = Saved();
    ASSERT_TRUE(saved) << "the first change is kept at once";
    EXPECT_EQ(saved->pages.size(), 1u);
    ink.BeginStroke(SlidePage(257), Row(100));
    keeping.Tick(ShowPlace{2, 257}, 16000);
    saved = Saved();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->pages.size(), 1u) << "kept again only 20 s after the last save";
    keeping.Tick(ShowPlace{2, 257}, 26000);
    saved = Saved();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->pages.size(), 2u);
}

TEST_F(InkKeepingTest, SwitchedOffNothingIsReadOrWritten) {
    KeptInk kept;
    kept.fullName = L"C:\\Decks\\Lesson.pptx";
    kept.title = L"Lesson.pptx";
    kept.pages = {Page(SlideBinding::Position, 1, 100)};
    ASSERT_NO_FATAL_FAILURE(Keep(kept));
    keeping.SetEnabled(false);
    ASSERT_NO_FATAL_FAILURE(StartShow(Deck({}), 1));
    EXPECT_FALSE(keeping.Offer().Any());
    ink.BeginStroke(PositionPage(1), Row(300));
    keeping.ShowEnded(ShowPlace{1, 0}, 2000);
    const std::optional<KeptInk> saved = Saved();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->pages[0].strokes.size(), 1u) << "the file is as it was";
}

}  // namespace
}  // namespace tpt

namespace tpt {
namespace {

TEST(KeptInkConversionTest, APressureStrokeKeepsItsPressuresAndWidthsThroughTheFile) {
    test::TempFolder folder{L"tpt-kept-pressure"};
    StrokeList list;
    list.push_back({1, Stroke({{10, 10}, {20, 10}, {30, 10}, {40, 10}}, 0xFF0000FF, 6.0f, false,
                              false, StrokeProfile::Brush, {0.1f, 0.4f, 0.9f, 1.0f})});
    list.push_back({2, Row(50)});  // no pressure
    KeptInk ink;
    ink.title = L"Pressure";
    ink.slideCount = 1;
    ink.pages.push_back(ToKeptPage(PositionPage(1), list));
    ASSERT_EQ(ink.pages[0].strokes[0].pressures, (std::vector<float>{0.1f, 0.4f, 0.9f, 1.0f}));
    EXPECT_TRUE(ink.pages[0].strokes[1].pressures.empty());

    const std::wstring path = folder.Path() + L"\\pressure.tptink";
    ASSERT_EQ(SaveKeptInk(path, ink), 0u);
    const std::optional<KeptInk> loaded = LoadKeptInk(path);
    ASSERT_TRUE(loaded);
    const std::vector<Stroke> strokes = StrokesOf(loaded->pages.at(0));
    ASSERT_EQ(strokes.size(), 2u);
    EXPECT_EQ(strokes[0].Pressures(), list[0].stroke.Pressures());
    EXPECT_EQ(strokes[0].ComputeWidths(), list[0].stroke.ComputeWidths());
    EXPECT_FALSE(strokes[1].HasPressure());
    EXPECT_EQ(strokes[1].ComputeWidths(), list[1].stroke.ComputeWidths());
}

}  // namespace
}  // namespace tpt

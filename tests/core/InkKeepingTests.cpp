// Keeping a presentation's ink between its shows, through a real store in a
// folder of the test's own: what is offered back, what a restore puts where,
// and what the file keeps of what was not taken back.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <limits>
#include <utility>

#include "common/WinHandles.h"
#include "inkstore/SampleInk.h"
#include "support/TestPaths.h"
#include "support/Wait.h"
#include "tool/core/InkKeeping.h"
#include "tool/core/KeptInkConversion.h"
#include "tool/inkstore/KeptInkFiles.h"
#include "tool/inkstore/KeptInkFormat.h"

namespace tpt {
namespace {

using namespace std::chrono_literals;

// A three-point stroke on one level; the y value tells the strokes apart when a test reads them
// back.
Stroke Row(float y) {
    return Stroke({{10, y}, {30, y}, {50, y}}, 0xFFFF0000, 4.0f, true, true);
}

// Goes through ToKeptPage, the conversion under test elsewhere here, so a page written by hand has
// the same form as a converted one. A binding that is neither SlideId nor Board is taken as a
// position.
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

// Joins a real store, an ink document and the keeping between them. A test writes a file with
// Keep, begins a show with StartShow, draws or restores, ends the show and reads the file back
// with Saved.
class InkKeepingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Both callbacks are set before the store starts, so no load can finish without them.
        keeping.onLoadedElsewhere = [this] { arrived = true; };
        keeping.onOffer = [this](const RestoreChoices& c) { offers.push_back(c); };
        store.Start();
    }
    // Members are destroyed in reverse order, so arrived and keeping go before the store; stopping
    // it first means no callback can reach them once they are gone.
    void TearDown() override { store.Stop(); }

    // Writes the file directly, past the store. The name is made from the full path, title and
    // slide count, so those fields should describe the deck the test then starts. A helper with
    // ASSERT returns only from itself, hence ASSERT_NO_FATAL_FAILURE around the calls.
    void Keep(const KeptInk& ink) {
        ASSERT_EQ(SaveKeptInk(folder.Path() + L"\\" +
                                  KeptInkFileName(ink.fullName, ink.title, ink.slideCount),
                              ink),
                  0u);
    }
    // A show of the deck starting at position (its first read has come).
    void StartShow(const PresentationFacts& facts, int position) {
        // Cleared first, or a second show in the same test would take the first one's arrival for
        // its own.
        arrived = false;
        keeping.ShowStarting();
        keeping.OnPresentation(facts);
        // With keeping switched off or nothing to load, arrived may never be set, so an idle store
        // also ends the wait.
        ASSERT_TRUE(test::WaitUntil([&] { return arrived.load() || store.Idle(); }, 10s));
        ASSERT_TRUE(test::WaitUntil([&] { return store.Idle(); }, 10s));
        // Loaded ink is taken over only by this call, with the show's place and a time in
        // milliseconds; it is what makes an offer possible.
        keeping.TakeLoaded(ShowPlace{position, 0}, 1000);
    }
    // Waits for the store to finish writing, then expects exactly one file. None or several both
    // give nullopt, so a save under a second name is noticed as well.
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

    // Declared before the store, which needs its path, and so removed after the store is gone.
    test::TempFolder folder{L"tpt-keeping"};
    InkDocument ink;
    KeptInkStore store{folder.Path()};
    InkKeeping keeping{ink, store};
    // Atomic, so the callback may set it on another thread while StartShow polls it.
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
    // One page can come back, that of slide 258. The place to go back to is 4, where 258 stands
    // now, not the stored position 3, because the slide's ID decides.
    EXPECT_EQ(keeping.Offer(), (RestoreChoices{1, 4}));

    // Taking the way back uses up that half of the offer and leaves the ink half standing.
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
    // Searched for by key, so the test does not depend on the order of the pages in the file.
    bool goneKept = false;
    for (const KeptPage& page : saved->pages)
        goneKept = goneKept || (page.binding == SlideBinding::SlideId && page.key == 700);
    EXPECT_TRUE(goneKept);
}

// The board's pages are kept with the slides' and come back onto the board;
// what was drawn on the program's own black screen is not kept.
TEST_F(InkKeepingTest, TheBoardsPagesAreKeptAndTheProgramsScreensAreNot) {
    ASSERT_NO_FATAL_FAILURE(StartShow(Deck({256, 257}), 1));
    // Ink goes onto a slide, two board pages with a gap between them, and the black screen; the
    // last must be missing from the file.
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
    // The y of 300 shows that page 3 got its own stroke back and not the one from page 1.
    EXPECT_EQ(ink.Strokes(BoardPage(3))->at(0).stroke.Points()[0].y, 300);
}

// For each slide the file keeps the last show's ink on it: three shows that
// decline the offer and draw on slide 257 leave only the last one's stroke
// there, and slide 258, not drawn on, keeps what it had.
TEST_F(InkKeepingTest, DecliningAndDrawingKeepsOnlyTheLastShowsInkOnEachSlide) {
    KeptInk kept;
    kept.fullName = L"C:\\Decks\\Lesson.pptx";
    kept.title = L"Lesson.pptx";
    kept.slideCount = 3;
    kept.pages = {Page(SlideBinding::SlideId, 257, 100), Page(SlideBinding::SlideId, 258, 200)};
    ASSERT_NO_FATAL_FAILURE(Keep(kept));
    for (int show = 1; show <= 3; ++show) {
        SCOPED_TRACE(show);
        ink.ClearAll();
        ASSERT_NO_FATAL_FAILURE(StartShow(Deck({256, 257, 258}), 2));
        EXPECT_EQ(keeping.Offer(), (RestoreChoices{2, 0})) << "the show is not at its beginning";
        keeping.CloseOffer();  // the presenter draws instead
        ink.BeginStroke(SlidePage(257), Row(300.0f + show));
        keeping.ShowEnded(ShowPlace{2, 257}, 2000);
        const std::optional<KeptInk> saved = Saved();
        ASSERT_TRUE(saved);
        ASSERT_EQ(saved->pages.size(), 2u);
        EXPECT_EQ(KeyOf(saved->pages[0]), SlidePage(257));
        ASSERT_EQ(saved->pages[0].strokes.size(), 1u) << "only this show's stroke";
        EXPECT_EQ(saved->pages[0].strokes[0].points[0].y, 300.0f + show);
        EXPECT_EQ(KeyOf(saved->pages[1]), SlidePage(258));
        ASSERT_EQ(saved->pages[1].strokes.size(), 1u);
        EXPECT_EQ(saved->pages[1].strokes[0].points[0].y, 200) << "not drawn on: as it was";
    }
}

// The offer stays up while the presenter draws, so that a stroke made before
// the bar was seen can still have the kept ink put under it; it goes after
// 30 s, or with its close button.
TEST_F(InkKeepingTest, TheOfferStaysWhileDrawingAndARestoreAfterDrawingKeepsBoth) {
    KeptInk kept;
    kept.fullName = L"C:\\Decks\\Lesson.pptx";
    kept.title = L"Lesson.pptx";
    kept.slideCount = 3;
    kept.pages = {Page(SlideBinding::SlideId, 257, 100)};
    ASSERT_NO_FATAL_FAILURE(Keep(kept));
    ASSERT_NO_FATAL_FAILURE(StartShow(Deck({256, 257, 258}), 2));
    ink.BeginStroke(SlidePage(257), Row(300));
    keeping.Tick(ShowPlace{2, 257}, 1000 + InkKeeping::kOfferMs - 1);
    EXPECT_EQ(keeping.Offer(), (RestoreChoices{1, 0})) << "drawing and saving leave it up";
    EXPECT_EQ(keeping.Restore(), (std::vector<PageKey>{SlidePage(257)}));
    ASSERT_EQ(ink.Strokes(SlidePage(257))->size(), 2u);
    keeping.ShowEnded(ShowPlace{2, 257}, 40000);
    const std::optional<KeptInk> saved = Saved();
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->pages.size(), 1u);
    EXPECT_EQ(saved->pages[0].strokes.size(), 2u) << "the restored stroke and the one drawn";

    // Untouched, the offer goes after its time.
    ink.ClearAll();
    ASSERT_NO_FATAL_FAILURE(StartShow(Deck({256, 257, 258}), 2));
    ASSERT_TRUE(keeping.Offer().Any());
    keeping.Tick(ShowPlace{2, 257}, 1000 + InkKeeping::kOfferMs);
    EXPECT_FALSE(keeping.Offer().Any());
}

// The times passed to Tick are milliseconds chosen by the test, so nothing waits 20 real seconds.
// The save at 6000 sets the mark: 16000 is only 10 s later and writes nothing, 26000 is exactly 20
// s later and writes both pages.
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
    // This change is held back at the next Tick but not forgotten; the one after it saves it
    // without any further drawing.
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
    // Switched off before the show starts, so that the kept file is not even loaded.
    keeping.SetEnabled(false);
    ASSERT_NO_FATAL_FAILURE(StartShow(Deck({}), 1));
    EXPECT_FALSE(keeping.Offer().Any());
    ink.BeginStroke(PositionPage(1), Row(300));
    keeping.ShowEnded(ShowPlace{1, 0}, 2000);
    const std::optional<KeptInk> saved = Saved();
    ASSERT_TRUE(saved);
    // One stroke means that the new one was neither added to the file nor written over it, and
    // Saved has already ruled out a second file.
    EXPECT_EQ(saved->pages[0].strokes.size(), 1u) << "the file is as it was";
}

// The file the presentation's ink is kept in, as the tests' store holds it.
std::wstring KeptPath(const test::TempFolder& folder) {
    return folder.Path() + L"\\" + KeptInkFileName(L"C:\\Decks\\Lesson.pptx", L"Lesson.pptx", 3);
}

KeptInk LessonWith(std::vector<KeptPage> pages) {
    KeptInk kept;
    kept.fullName = L"C:\\Decks\\Lesson.pptx";
    kept.title = L"Lesson.pptx";
    kept.slideCount = 3;
    kept.pages = std::move(pages);
    return kept;
}

std::vector<PageKey> KeysOf(const KeptInk& ink) {
    std::vector<PageKey> keys;
    for (const KeptPage& page : ink.pages)
        keys.push_back(KeyOf(page));
    return keys;
}

class InkKeepingAnswerTest : public InkKeepingTest {
  protected:
    // A show of the deck whose presentation is named and whose load has been
    // done on the store's thread; its answer waits for TakeLoaded.
    void NameShow() {
        keeping.ShowStarting();
        keeping.OnPresentation(Deck({256, 257, 258}));
        ASSERT_TRUE(test::WaitUntil([&] { return store.Idle(); }, 10s));
    }
    std::vector<std::wstring> notices;
    void SetUp() override {
        InkKeepingTest::SetUp();
        keeping.onFailureNotice = [this](const std::wstring& text) { notices.push_back(text); };
    }
};

// A save asked for before the load answered waits for it: the file's pages
// are kept with the show's, and nothing claims the file holds them before.
TEST_F(InkKeepingAnswerTest, ASaveBeforeTheAnswerWaitsAndKeepsTheFilesPages) {
    ASSERT_NO_FATAL_FAILURE(Keep(LessonWith({Page(SlideBinding::SlideId, 257, 100)})));
    ASSERT_NO_FATAL_FAILURE(NameShow());
    EXPECT_EQ(keeping.FileState(), KeptFileState::AwaitingLoad);
    ink.BeginStroke(SlidePage(256), Row(300));
    keeping.Tick(ShowPlace{1, 256}, 5000);
    std::optional<KeptInk> saved = Saved();
    ASSERT_TRUE(saved);
    EXPECT_EQ(KeysOf(*saved), (std::vector<PageKey>{SlidePage(257)}))
        << "written before the answer";
    keeping.TakeLoaded(ShowPlace{1, 256}, 5100);
    EXPECT_EQ(keeping.FileState(), KeptFileState::Held);
    keeping.ShowEnded(ShowPlace{1, 256}, 6000);
    saved = Saved();
    ASSERT_TRUE(saved);
    EXPECT_EQ(KeysOf(*saved), (std::vector<PageKey>{SlidePage(256), SlidePage(257)}));
}

// A show that ends before the answer saves once it has come; a new show of the
// presentation asks for the file only after that save, and is offered both.
TEST_F(InkKeepingAnswerTest, AShowEndedBeforeTheAnswerSavesOnceItHasCome) {
    ASSERT_NO_FATAL_FAILURE(Keep(LessonWith({Page(SlideBinding::SlideId, 257, 100)})));
    ASSERT_NO_FATAL_FAILURE(NameShow());
    ink.BeginStroke(SlidePage(256), Row(300));
    keeping.ShowEnded(ShowPlace{1, 256}, 6000);
    EXPECT_EQ(keeping.FileState(), KeptFileState::EndedWaiting);
    std::optional<KeptInk> saved = Saved();
    ASSERT_TRUE(saved);
    EXPECT_EQ(KeysOf(*saved), (std::vector<PageKey>{SlidePage(257)}))
        << "written before the answer";

    // The next show starts and names the presentation before the answer is taken.
    keeping.ShowStarting();
    ink.ClearAll();
    keeping.OnPresentation(Deck({256, 257, 258}));
    EXPECT_EQ(keeping.FileState(), KeptFileState::AwaitingLastShow);
    ASSERT_TRUE(test::WaitUntil([&] { return store.Idle(); }, 10s));
    keeping.TakeLoaded(ShowPlace{1, 256}, 7000);  // the first show's answer: its save goes
    ASSERT_TRUE(test::WaitUntil([&] { return store.Idle(); }, 10s));
    keeping.TakeLoaded(ShowPlace{1, 256}, 7100);  // this show's
    EXPECT_EQ(keeping.FileState(), KeptFileState::Held);
    EXPECT_EQ(keeping.Offer(), (RestoreChoices{2, 0}));
    saved = Saved();
    ASSERT_TRUE(saved);
    EXPECT_EQ(KeysOf(*saved), (std::vector<PageKey>{SlidePage(256), SlidePage(257)}));
}

// A file that is there but could not be read (another program holds it) is
// left as it is for the whole show, said in the log and once to the presenter.
TEST_F(InkKeepingAnswerTest, AFileThatCouldNotBeReadIsNeverWrittenOverInThatShow) {
    ASSERT_NO_FATAL_FAILURE(Keep(LessonWith({Page(SlideBinding::SlideId, 257, 100)})));
    const std::vector<uint8_t> before = test::FileBytes(KeptPath(folder));
    test::CapturedLog log;
    {
        UniqueFile held(::CreateFileW(KeptPath(folder).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                      nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held);
        ASSERT_NO_FATAL_FAILURE(NameShow());
    }
    keeping.TakeLoaded(ShowPlace{1, 256}, 1000);
    EXPECT_EQ(keeping.FileState(), KeptFileState::Unreadable);
    EXPECT_FALSE(keeping.Offer().Any());
    ink.BeginStroke(SlidePage(256), Row(300));
    keeping.Tick(ShowPlace{1, 256}, 5000);
    ink.BeginStroke(SlidePage(258), Row(400));
    keeping.Tick(ShowPlace{3, 258}, 30000);
    keeping.ShowEnded(ShowPlace{3, 258}, 31000);
    ASSERT_TRUE(test::WaitUntil([&] { return store.Idle(); }, 10s));
    EXPECT_EQ(test::FileBytes(KeptPath(folder)), before) << "the file was written over";
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find(L"读不出来"), std::wstring::npos);
    EXPECT_NE(notices[0].find(L"错误码 32"), std::wstring::npos) << "the sharing violation";
    bool said = false;
    for (const std::string& line : log.Lines())
        said = said || line.find("is not written over it") != std::string::npos;
    EXPECT_TRUE(said);

    // The next show reads it and keeps it as usual.
    ink.ClearAll();
    ASSERT_NO_FATAL_FAILURE(StartShow(Deck({256, 257, 258}), 2));
    EXPECT_EQ(keeping.FileState(), KeptFileState::Held);
    EXPECT_EQ(keeping.Offer(), (RestoreChoices{1, 0}));
}

// One stroke with a value that is not a finite number (a pen or driver that
// reports garbage) is left out and said; the rest of the ink is saved.
TEST_F(InkKeepingAnswerTest, AStrokeWithANonFiniteValueIsLeftOutAndTheRestSaved) {
    test::CapturedLog log;
    ASSERT_NO_FATAL_FAILURE(StartShow(Deck({256, 257, 258}), 1));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ink.BeginStroke(SlidePage(256), Row(100));
    ink.BeginStroke(SlidePage(256), Stroke({{10, nan}, {30, 40}}, 0xFFFF0000, 4.0f, true, true));
    ink.BeginStroke(SlidePage(257), Stroke({{10, 20}, {30, 40}}, 0xFFFF0000,
                                           std::numeric_limits<float>::infinity(), true, true));
    keeping.Tick(ShowPlace{1, 256}, 5000);
    std::optional<KeptInk> saved = Saved();
    ASSERT_TRUE(saved) << "no save went through";
    EXPECT_EQ(KeysOf(*saved), (std::vector<PageKey>{SlidePage(256)}));
    EXPECT_EQ(saved->pages[0].strokes.size(), 1u);
    ink.BeginStroke(SlidePage(258), Row(200));
    keeping.ShowEnded(ShowPlace{3, 258}, 40000);
    saved = Saved();
    ASSERT_TRUE(saved);
    EXPECT_EQ(KeysOf(*saved), (std::vector<PageKey>{SlidePage(256), SlidePage(258)}));
    EXPECT_EQ(store.TakeFailure().error, 0u);
    int said = 0;
    for (const std::string& line : log.Lines())
        said += line.find("2 strokes left out of") != std::string::npos;
    EXPECT_EQ(said, 1) << "said once per show";
}

// A save that fails (here a folder came where the file goes, after the load
// found none) is told to the presenter once per show.
TEST_F(InkKeepingAnswerTest, ASaveThatFailsIsToldOncePerShow) {
    for (int show = 1; show <= 2; ++show) {
        SCOPED_TRACE(show);
        ink.ClearAll();
        ::RemoveDirectoryW(KeptPath(folder).c_str());
        ASSERT_NO_FATAL_FAILURE(StartShow(Deck({256, 257, 258}), 1));
        ASSERT_EQ(keeping.FileState(), KeptFileState::NoFile);
        ASSERT_TRUE(::CreateDirectoryW(KeptPath(folder).c_str(), nullptr));
        for (int save = 0; save < 2; ++save) {
            ink.BeginStroke(SlidePage(256), Row(100.0f + save));
            keeping.Tick(ShowPlace{1, 256}, 5000 + save * InkSaveSchedule::kIntervalMs);
            ASSERT_TRUE(test::WaitUntil([&] { return store.Idle(); }, 10s));
            keeping.OnSaveFailed();
        }
        ASSERT_EQ(notices.size(), static_cast<size_t>(show));
        EXPECT_NE(notices.back().find(L"批注没能保存"), std::wstring::npos);
        EXPECT_NE(notices.back().find(L"错误码 5"), std::wstring::npos) << "access denied";
    }
}

// A pause (the show's window away for a moment) keeps the offer: its time
// stops while the show is away, and it goes only when the show ends.
TEST_F(InkKeepingAnswerTest, APauseKeepsTheOfferAndStopsItsTime) {
    ASSERT_NO_FATAL_FAILURE(Keep(LessonWith({Page(SlideBinding::SlideId, 257, 100)})));
    ASSERT_NO_FATAL_FAILURE(StartShow(Deck({256, 257, 258}), 2));  // offered at 1000
    const RestoreChoices offered{1, 0};
    ASSERT_EQ(keeping.Offer(), offered);
    ink.BeginStroke(SlidePage(256), Row(300));
    keeping.ShowPaused(ShowPlace{1, 256}, 11000);
    EXPECT_EQ(keeping.Offer(), offered);
    std::optional<KeptInk> saved = Saved();
    ASSERT_TRUE(saved);
    EXPECT_EQ(KeysOf(*saved), (std::vector<PageKey>{SlidePage(256), SlidePage(257)}))
        << "a pause saves";
    keeping.ShowResumed(51000);
    EXPECT_EQ(keeping.Offer(), offered);
    keeping.Tick(ShowPlace{1, 256}, 51000 + 19999);
    EXPECT_EQ(keeping.Offer(), offered) << "10 s before the pause, 20 s after it";
    keeping.Tick(ShowPlace{1, 256}, 51000 + 20000);
    EXPECT_FALSE(keeping.Offer().Any());

    // A real end closes it.
    ink.ClearAll();
    ASSERT_NO_FATAL_FAILURE(StartShow(Deck({256, 257, 258}), 2));
    ASSERT_TRUE(keeping.Offer().Any());
    keeping.ShowEnded(ShowPlace{2, 257}, 3000);
    EXPECT_FALSE(keeping.Offer().Any());
}

TEST(KeptFileState, Transitions) {
    using S = KeptFileState;
    using E = KeptFileEvent;
    struct Case {
        S from;
        E event;
        bool lastShowWaiting;
        S to;
    };
    const Case cases[] = {
        // Named: the load is asked for, or waits behind the last show's save.
        {S::Unknown, E::Named, false, S::AwaitingLoad},
        {S::Unknown, E::Named, true, S::AwaitingLastShow},
        {S::Held, E::Named, false, S::Held},
        {S::AwaitingLastShow, E::LastShowSaved, false, S::AwaitingLoad},
        {S::AwaitingLoad, E::LastShowSaved, false, S::AwaitingLoad},
        // The answer.
        {S::AwaitingLoad, E::FoundNone, false, S::NoFile},
        {S::AwaitingLoad, E::FoundInk, false, S::Held},
        {S::AwaitingLoad, E::FoundUnreadable, false, S::Unreadable},
        {S::EndedWaiting, E::FoundNone, false, S::NoFile},
        {S::EndedWaiting, E::FoundInk, false, S::Held},
        {S::EndedWaiting, E::FoundUnreadable, false, S::Unreadable},
        {S::Unknown, E::FoundInk, false, S::Unknown},
        {S::AwaitingLastShow, E::FoundInk, false, S::AwaitingLastShow},
        {S::Held, E::FoundUnreadable, false, S::Held},
        // Writing makes the file.
        {S::NoFile, E::Written, false, S::Held},
        {S::Held, E::Written, false, S::Held},
        {S::Unreadable, E::Written, false, S::Unreadable},
        // The end: a save that waits goes on waiting.
        {S::AwaitingLoad, E::Ended, false, S::EndedWaiting},
        {S::AwaitingLastShow, E::Ended, false, S::EndedWaiting},
        {S::Held, E::Ended, false, S::Held},
        {S::Unreadable, E::Ended, false, S::Unreadable},
        // A new show forgets it all.
        {S::Held, E::ShowStarting, false, S::Unknown},
        {S::Unreadable, E::ShowStarting, false, S::Unknown},
        {S::EndedWaiting, E::ShowStarting, true, S::Unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "from " << static_cast<int>(c.from) << " on " << static_cast<int>(c.event));
        EXPECT_EQ(NextKeptFileState(c.from, c.event, c.lastShowWaiting), c.to);
    }
    struct Action {
        S state;
        KeptSaveAction action;
    };
    const Action actions[] = {
        {S::Unknown, KeptSaveAction::Drop},         {S::AwaitingLastShow, KeptSaveAction::Wait},
        {S::AwaitingLoad, KeptSaveAction::Wait},    {S::EndedWaiting, KeptSaveAction::Wait},
        {S::NoFile, KeptSaveAction::Write},         {S::Held, KeptSaveAction::Write},
        {S::Unreadable, KeptSaveAction::LeaveFile},
    };
    for (const Action& a : actions)
        EXPECT_EQ(SaveActionIn(a.state), a.action) << static_cast<int>(a.state);
}

TEST(KeptPagesAfterShow, EachSlideKeepsTheLastShowsInk) {
    auto page = [](int key, float y) { return Page(SlideBinding::SlideId, key, y); };
    struct Case {
        const char* name;
        std::vector<KeptPage> drawn;
        std::vector<KeptPage> kept;
        std::vector<std::pair<int, float>> expected;  // key, the first stroke's y
    };
    const Case cases[] = {
        {"nothing drawn", {}, {page(257, 100)}, {{257, 100}}},
        {"drawn over kept", {page(257, 300)}, {page(257, 100)}, {{257, 300}}},
        {"drawn elsewhere", {page(258, 300)}, {page(257, 100)}, {{258, 300}, {257, 100}}},
        {"nothing kept", {page(256, 300), page(258, 400)}, {}, {{256, 300}, {258, 400}}},
        {"some of each",
         {page(257, 300)},
         {page(256, 100), page(257, 200), page(258, 250)},
         {{257, 300}, {256, 100}, {258, 250}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<KeptPage> pages = KeptPagesAfterShow(c.drawn, c.kept);
        std::vector<std::pair<int, float>> got;
        for (const KeptPage& p : pages) {
            ASSERT_EQ(p.strokes.size(), 1u);
            got.emplace_back(p.key, p.strokes[0].points[0].y);
        }
        EXPECT_EQ(got, c.expected);
    }
    // A page of the board and one of the same number by position are not the same slide.
    const std::vector<KeptPage> mixed = KeptPagesAfterShow({Page(SlideBinding::Board, 2, 300)},
                                                           {Page(SlideBinding::Position, 2, 100)});
    EXPECT_EQ(mixed.size(), 2u);
}

TEST(KeptInkConversionTest, AStrokeTheFileCannotHoldIsLeftOut) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    KeptStroke good;
    good.points = {{10, 10}, {20, 20}};
    good.width = 4;
    struct Case {
        const char* name;
        std::function<void(KeptStroke&)> change;
        bool sound;
    };
    const Case cases[] = {
        {"as drawn", [](KeptStroke&) {}, true},
        {"with pressures",
         [](KeptStroke& s) {
             s.pressures = {0, 1};
         },
         true},
        {"x not a number", [&](KeptStroke& s) { s.points[1].x = nan; }, false},
        {"y infinite", [&](KeptStroke& s) { s.points[0].y = -inf; }, false},
        {"width not a number", [&](KeptStroke& s) { s.width = nan; }, false},
        {"width infinite", [&](KeptStroke& s) { s.width = inf; }, false},
        {"width below 0", [](KeptStroke& s) { s.width = -1; }, false},
        {"width 10^4", [](KeptStroke& s) { s.width = 1e4f; }, true},
        {"width beyond 10^4", [](KeptStroke& s) { s.width = 2e4f; }, false},
        {"a point 10^6 away",
         [](KeptStroke& s) {
             s.points[0] = {-1e6f, 1e6f};
         },
         true},
        {"a point beyond 10^6", [](KeptStroke& s) { s.points[1].x = 3e38f; }, false},
        {"pressure not a number",
         [&](KeptStroke& s) {
             s.pressures = {0.5f, nan};
         },
         false},
        {"pressure above 1",
         [](KeptStroke& s) {
             s.pressures = {0.5f, 1.5f};
         },
         false},
        {"a pressure short", [](KeptStroke& s) { s.pressures = {0.5f}; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeptStroke stroke = good;
        c.change(stroke);
        EXPECT_EQ(SoundKeptStroke(stroke), c.sound);
    }
    StrokeList list;
    list.push_back({1, Row(10)});
    list.push_back({2, Stroke({{nan, 1}, {2, 2}}, 0xFF000000, 4.0f, true, true)});
    list.push_back({3, Row(30)});
    size_t leftOut = 0;
    const KeptPage page = ToKeptPage(SlidePage(256), list, &leftOut);
    EXPECT_EQ(leftOut, 1u);
    ASSERT_EQ(page.strokes.size(), 2u);
    EXPECT_EQ(page.strokes[1].points[0].y, 30);
}

}  // namespace
}  // namespace tpt

namespace tpt {
namespace {

TEST(KeptInkConversionTest, APressureStrokeKeepsItsPressuresAndWidthsThroughTheFile) {
    test::TempFolder folder{L"tpt-kept-pressure"};
    StrokeList list;
    // Four points with four pressures, one for each point.
    list.push_back({1, Stroke({{10, 10}, {20, 10}, {30, 10}, {40, 10}}, 0xFF0000FF, 6.0f, false,
                              false, StrokeProfile::Brush, {0.1f, 0.4f, 0.9f, 1.0f})});
    list.push_back({2, Row(50)});  // no pressure
    KeptInk ink;
    ink.title = L"Pressure";
    ink.slideCount = 1;
    ink.pages.push_back(ToKeptPage(PositionPage(1), list));
    // Stops here if the conversion already lost the pressures, so that a later failure points to
    // the file format.
    ASSERT_EQ(ink.pages[0].strokes[0].pressures, (std::vector<float>{0.1f, 0.4f, 0.9f, 1.0f}));
    EXPECT_TRUE(ink.pages[0].strokes[1].pressures.empty());

    const std::wstring path = folder.Path() + L"\\pressure.tptink";
    ASSERT_EQ(SaveKeptInk(path, ink), 0u);
    const std::optional<KeptInk> loaded = LoadKeptInk(path);
    ASSERT_TRUE(loaded);
    const std::vector<Stroke> strokes = StrokesOf(loaded->pages.at(0));
    ASSERT_EQ(strokes.size(), 2u);
    // Compared exactly, without a tolerance: the pressures must come through the file unchanged,
    // and the widths computed from the loaded stroke must equal those of the original.
    EXPECT_EQ(strokes[0].Pressures(), list[0].stroke.Pressures());
    EXPECT_EQ(strokes[0].ComputeWidths(), list[0].stroke.ComputeWidths());
    // A stroke without pressure must come back without it, not with invented values.
    EXPECT_FALSE(strokes[1].HasPressure());
    EXPECT_EQ(strokes[1].ComputeWidths(), list[1].stroke.ComputeWidths());
}

}  // namespace
}  // namespace tpt

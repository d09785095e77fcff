// The board's pages and the pages of the program's own screens: which page a
// turn or a view state leads to, and the App's board over a show driven
// in-process (no windows): its pages, the page bars, the slide left beneath.

#include <gtest/gtest.h>

#include <vector>

#include "tool/board/BoardLook.h"
#include "tool/board/BoardPages.h"
#include "tool/core/App.h"
#include "tool/core/SlideIdentity.h"
#include "tool/ink/PageKey.h"

namespace tpt {
namespace {

// Tests the page logic at two levels. The plain tests call the page, key and look functions
// directly, mostly through tables of cases. The AppBoard tests build an App, feed it position
// reports and toolbar or page-bar commands, and read the outcome back from the canvas, the toolbar
// and the page bars. Within a test the state carries over from step to step, so the order of
// commands and reports is part of what is tested.
TEST(BoardPages, TurningOnFromTheLastAddsAPageAndBackFromTheFirstStays) {
    enum Turn { On, Back };
    struct Step {
        Turn turn;
        int current, count;
        bool moved;  // for a turn back
    } steps[] = {
        {Back, 1, 1, false},  // the first page stays
        {On, 2, 2, true},     // on from the last: a new page
        {On, 3, 3, true},    {Back, 2, 3, true}, {Back, 1, 3, true},
        {Back, 1, 3, false}, {On, 2, 3, true},  // on within the pages: none added
        {On, 3, 3, true},    {On, 4, 4, true},
    };
    // One object goes through all the steps, so each row starts where the row before it ended and
    // rows can't be reordered or dropped on their own. Going back lowers only the current page:
    // after 3 of 3, two turns back give 1 of 3, and the next turn on gives 2 of 3, not a fourth
    // page.
    BoardPages pages;
    EXPECT_EQ(pages.Current(), 1);
    EXPECT_EQ(pages.Count(), 1);
    EXPECT_EQ(pages.CurrentKey(), BoardPage(1));
    int i = 0;
    for (const Step& s : steps) {
        if (s.turn == On)
            pages.Next();
        else
            EXPECT_EQ(pages.Previous(), s.moved) << "step " << i;
        EXPECT_EQ(pages.Current(), s.current) << "step " << i;
        EXPECT_EQ(pages.Count(), s.count) << "step " << i;
        EXPECT_EQ(pages.CurrentKey(), BoardPage(s.current)) << "step " << i;
        ++i;
    }
    pages.Cover(7);  // kept pages put back
    EXPECT_EQ(pages.Count(), 7);
    // Cover raises the count to at least the given page and doesn't lower it: with 7 pages,
    // covering 2 leaves 7. Only Reset brings the count down here.
    pages.Cover(2);
    EXPECT_EQ(pages.Count(), 7);
    pages.Reset();
    EXPECT_EQ(pages.Current(), 1);
    EXPECT_EQ(pages.Count(), 1);
}

TEST(ScreenPages, TheProgramsOwnScreensHavePagesOfTheirOwn) {
    // The page handed in as the fallback. Every state in the table but 3, 4 and 5 must return it
    // unchanged, the out-of-range 6 and -1 included.
    const PageKey slide = SlidePage(300);
    struct Case {
        int viewState;
        PageKey page;
    } cases[] = {
        {0, slide},  // not known
        {1, slide},  // running
        {2, slide},  // paused
        {3, ScreenPage(ShowScreen::Black)},
        {4, ScreenPage(ShowScreen::White)},
        {5, ScreenPage(ShowScreen::End)},
        {6, slide},
        {-1, slide},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PageForViewState(c.viewState, slide), c.page) << c.viewState;
    // None of them is a slide's, whatever the slides' IDs.
    EXPECT_NE(ScreenPage(ShowScreen::Black), ScreenPage(ShowScreen::White));
    EXPECT_FALSE(IsSlidePage(ScreenPage(ShowScreen::End)));
    EXPECT_FALSE(IsSlidePage(BoardPage(1)));
    EXPECT_TRUE(IsSlidePage(slide));
    EXPECT_TRUE(IsSlidePage(PositionPage(3)));
    SlideIdentity slides;
    // ID 3 is second in this deck, so its position is 2, counted from 1; 0 means no position.
    // BoardPage(3) below carries the same number as that slide, so a lookup that ignored the kind
    // of page would wrongly give 2 for it.
    slides.LearnDeck({1, 3, 4, 5});
    slides.LearnShowIsDeck(true);
    EXPECT_EQ(slides.PositionOf(SlidePage(3)), 2);
    EXPECT_EQ(slides.PositionOf(BoardPage(1)), 0);
    EXPECT_EQ(slides.PositionOf(BoardPage(3)), 0);
    EXPECT_EQ(slides.PositionOf(ScreenPage(ShowScreen::Black)), 0);
}

TEST(BoardLook, PatternsAndTheirConfigWords) {
    EXPECT_TRUE(PatternLines(BoardPatternPlain, 1920, 1080).rows.empty());
    EXPECT_TRUE(PatternLines(BoardPatternPlain, 1920, 1080).columns.empty());
    const BoardLines ruled = PatternLines(BoardPatternRuled, 1920, 1080);
    // 1080 / 60 makes 18 bands, which have 17 lines between them, at 60 up to 1020.
    EXPECT_EQ(ruled.rows.size(), 17u);  // every 60 px, none on the edges
    EXPECT_TRUE(ruled.columns.empty());
    EXPECT_FLOAT_EQ(ruled.rows.front(), 60.0f);
    const BoardLines squared = PatternLines(BoardPatternSquared, 1920, 1080);
    EXPECT_EQ(squared.rows.size(), 17u);
    // Must stop the test when it fails, because front() and back() on an empty vector are
    // undefined.
    ASSERT_FALSE(squared.columns.empty());
    // The same margin at both sides.
    EXPECT_NEAR(squared.columns.front(), 1920 - squared.columns.back(), 0.01);
    EXPECT_TRUE(PatternLines(BoardPatternSquared, 0, 0).rows.empty());

    EXPECT_EQ(BoardGroundColor(BoardColorWhite), 0xFFFFFFFFu);
    EXPECT_NE(BoardGroundColor(BoardColorBlack), BoardGroundColor(BoardColorGreen));
    for (int32_t c : {BoardColorWhite, BoardColorBlack, BoardColorGreen})
        EXPECT_EQ(BoardColorFromName(BoardColorName(c), -1), c);
    for (int32_t p : {BoardPatternPlain, BoardPatternSquared, BoardPatternRuled})
        EXPECT_EQ(BoardPatternFromName(BoardPatternName(p), -1), p);
    EXPECT_EQ(BoardColorFromName(L"Green", -1), BoardColorGreen);
    // An unknown word gives back the fallback the caller passed.
    EXPECT_EQ(BoardColorFromName(L"blue", BoardColorWhite), BoardColorWhite);
    EXPECT_EQ(BoardPatternFromName(L"", BoardPatternPlain), BoardPatternPlain);
}

class AppBoard : public testing::Test {
  protected:
    void SetUp() override {
        overlays.Show(OverlayTarget{RECT{0, 0, 1920, 1080}, 96});
        session.OnPositionReport(Report(3, 12));
        // A fatal failure in SetUp keeps the test body from running, so every test can rely on
        // starting at slide 3 with the overlays up.
        ASSERT_EQ(overlays.canvas.ShownPage(), PositionPage(3));
    }
    PositionReport Report(int position, int count, int viewState = 1) const {
        PositionReport report;
        report.position = position;
        report.count = count;
        report.viewState = viewState;
        // Read at each call, so a report carries the generation the session has at that moment;
        // build it just before it is delivered.
        report.generation = session.Generation();
        // The tick count advances in steps of several milliseconds, so two readings close together
        // can be equal. Adding 1 puts the read's start after any tick count already taken.
        report.readBegan = ::GetTickCount64() + 1;
        return report;
    }
    void ExpectBoardPage(int page, int count) {
        EXPECT_TRUE(board.Up());
        EXPECT_TRUE(overlays.BoardShown());
        EXPECT_TRUE(overlays.toolbar.BoardLit());
        EXPECT_EQ(overlays.canvas.ShownPage(), BoardPage(page));
        for (const PageBar* bar : {&overlays.pageBarLeft, &overlays.pageBarRight})
            EXPECT_EQ(bar->PageLabelText(), BoardLabelText(page, count));
    }
    // The label is compared against a count of 12, so this fits only tests whose last report gave
    // 12 slides.
    void ExpectSlide(int position) {
        EXPECT_FALSE(board.Up());
        EXPECT_FALSE(overlays.BoardShown());
        EXPECT_FALSE(overlays.toolbar.BoardLit());
        EXPECT_EQ(overlays.canvas.ShownPage(), PositionPage(position));
        EXPECT_EQ(overlays.pageBarLeft.PageLabelText(), PageLabelText(position, 12));
    }

    App app{::GetModuleHandleW(nullptr)};
    // These references point into app, so app must stay declared above them: members are
    // initialized in the order of declaration.
    OverlaySet& overlays = app.Overlays();
    ShowSession& session = app.Session();
    BoardSession& board = app.Board();
};

TEST_F(AppBoard, PagesTurnOnTheBoardAndItGoesBackToTheSlideItLeft) {
    overlays.SetTool(InkMode::Pen);
    app.OnToolbarCommand(ToolbarCommand::Board);
    ExpectBoardPage(1, 1);
    EXPECT_EQ(overlays.Tool(), InkMode::Pen) << "the board keeps the tool";
    board.OnPageCommand(PageBarCommand::Previous);
    ExpectBoardPage(1, 1);
    board.OnPageCommand(PageBarCommand::Next);
    ExpectBoardPage(2, 2);
    board.OnPageCommand(PageBarCommand::Previous);
    ExpectBoardPage(1, 2);
    EXPECT_EQ(session.Pages().localPage, 3) << "a board page turn turned the show";
    app.OnToolbarCommand(ToolbarCommand::Board);
    ExpectSlide(3);
    // The pages stay and come back with the board, on the page it was left on.
    app.OnToolbarCommand(ToolbarCommand::Board);
    ExpectBoardPage(1, 2);
    // The label on the page bar closes the board just as the toolbar button does, and Escape below
    // is the third way.
    board.OnPageCommand(PageBarCommand::Label);
    ExpectSlide(3);
    app.OnToolbarCommand(ToolbarCommand::Board);
    board.OnEscape();
    ExpectSlide(3);
}

TEST_F(AppBoard, PagesPutBackFromTheKeptInkAreTheBoardsPages) {
    // Ink on page 3 alone makes the count 3, since pages are numbered without gaps. The board
    // still opens on page 1.
    app.Ink().AddStrokes(BoardPage(3), {Stroke({{10, 10}, {40, 40}}, 0xFFFF0000, 4, true, true)});
    app.OnToolbarCommand(ToolbarCommand::Board);
    ExpectBoardPage(1, 3);
    app.Ink().AddStrokes(BoardPage(5), {Stroke({{10, 10}, {40, 40}}, 0xFFFF0000, 4, true, true)});
    // Takes in the ink added on page 5 while the board is up: the count goes from 3 to 5 and the
    // current page stays 1.
    board.Refresh();
    ExpectBoardPage(1, 5);
}

TEST_F(AppBoard, ASlideTurnedUnderneathLeavesTheBoardUpAndIsReadWhenItGoes) {
    app.OnToolbarCommand(ToolbarCommand::Board);
    // The session moves on to slide 5 while the canvas stays on the board's page. Closing the
    // board must therefore show the session's present slide, not slide 3 from which it was opened.
    session.OnPositionReport(Report(5, 12));
    ExpectBoardPage(1, 1);
    EXPECT_EQ(session.Pages().localPage, 5);
    app.OnToolbarCommand(ToolbarCommand::Board);
    ExpectSlide(5);
}

TEST_F(AppBoard, TheShowsEndTakesTheBoardDownAndANewShowHasNoBoardPages) {
    app.OnToolbarCommand(ToolbarCommand::Board);
    board.OnPageCommand(PageBarCommand::Next);
    session.HideOverlays();
    board.ShowEnded();  // as the App's show-ended event does (not started here)
    EXPECT_FALSE(board.Up());
    EXPECT_FALSE(overlays.BoardShown());
    EXPECT_EQ(board.Pages().Count(), 2) << "the pages stay for the rest of the show";
    // The start of the next show, not the end of the last, drops the pages: the count goes from 2
    // to 1 here.
    board.ShowStarting();
    EXPECT_EQ(board.Pages().Count(), 1);
    // With the overlays gone there is no board to show.
    board.Open();
    EXPECT_FALSE(board.Up());
}

TEST_F(AppBoard, InkOnTheProgramsBlackScreenIsOnAPageOfItsOwn) {
    session.OnPositionReport(Report(3, 12, 3));
    EXPECT_EQ(overlays.canvas.ShownPage(), ScreenPage(ShowScreen::Black));
    session.OnPositionReport(Report(3, 12, 4));
    EXPECT_EQ(overlays.canvas.ShownPage(), ScreenPage(ShowScreen::White));
    // The position has been 3 throughout, so the view state alone brings the slide's page back.
    session.OnPositionReport(Report(3, 12, 1));
    EXPECT_EQ(overlays.canvas.ShownPage(), PositionPage(3));
    // The report still names slide 12, but the view state takes precedence over the position.
    session.OnPositionReport(Report(12, 12, 5));
    EXPECT_EQ(overlays.canvas.ShownPage(), ScreenPage(ShowScreen::End));
    // A program that reports no view state keeps the slide's page.
    session.OnPositionReport(Report(12, 12, 0));
    EXPECT_EQ(overlays.canvas.ShownPage(), PositionPage(12));
}

}  // namespace
}  // namespace tpt

// The shown page's history commands, without a window, on a real document: each says
// whether it changed anything, the two-finger tap's undo leaves nothing of its own,
// and a rebind moves the page shown only when it was the one moved.

#include "tool/ink/PageHistory.h"

#include <gtest/gtest.h>

#include <vector>

namespace tpt {
namespace {

// Six points 20 apart, from x 0 to 100, so an eraser at x 40 lands on a point inside the stroke.
Stroke Row(float y) {
    std::vector<InkPoint> p;
    for (int i = 0; i < 6; ++i)
        p.push_back({20.0f * static_cast<float>(i), y});
    return Stroke(std::move(p), 0xFFFF0000, 4.0f, true, true);
}

class PageHistoryTest : public ::testing::Test {
  protected:
    // Strokes may return null for a page, which counts as no strokes.
    size_t Count(PageKey page) const {
        const StrokeList* list = ink.Strokes(page);
        return list ? list->size() : 0;
    }
    // Must stay declared before the history, which is constructed from it. The tests draw straight
    // into the document and the history sees it.
    InkDocument ink;
    PageHistory history{ink};
};

TEST_F(PageHistoryTest, ShowsOnePageAndItsHistory) {
    EXPECT_EQ(history.Page(), PositionPage(1));
    EXPECT_FALSE(history.Show(PositionPage(1))) << "shown already";
    // The stroke can be undone as soon as it has begun; no end of the stroke is needed for its
    // step.
    ink.BeginStroke(PositionPage(2), Row(10));
    EXPECT_FALSE(history.CanUndo()) << "another page's ink";
    ASSERT_TRUE(history.Show(PositionPage(2)));
    EXPECT_EQ(history.Page(), PositionPage(2));
    EXPECT_TRUE(history.CanUndo());
    EXPECT_EQ(history.Mark(), ink.NewestMark(PositionPage(2)));

    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(Count(PositionPage(2)), 0u);
    EXPECT_FALSE(history.Undo()) << "nothing more to take back";
    EXPECT_TRUE(history.CanRedo());
    ASSERT_TRUE(history.Redo());
    EXPECT_EQ(Count(PositionPage(2)), 1u);
    EXPECT_FALSE(history.Redo());
}

TEST_F(PageHistoryTest, ClearingAndTheErasersDragAreStepsOfTheShownPageOnly) {
    ink.BeginStroke(PositionPage(1), Row(10));
    ink.BeginStroke(PositionPage(3), Row(10));
    EXPECT_FALSE(history.FinishErase()) << "no drag open";
    // The erase goes to the document and leaves a drag open there; FinishErase closes it through
    // the history.
    ASSERT_TRUE(ink.EraseAt(PositionPage(1), 40, 10, 6, 12));
    EXPECT_TRUE(history.FinishErase());
    EXPECT_FALSE(ink.Erasing());
    EXPECT_FALSE(history.FinishErase()) << "closed once";

    ASSERT_TRUE(history.Clear());
    EXPECT_EQ(Count(PositionPage(1)), 0u);
    EXPECT_EQ(Count(PositionPage(3)), 1u);
    EXPECT_FALSE(history.Clear()) << "nothing left to clear";
    ASSERT_TRUE(history.Undo());
    // Brings back what the eraser had left, possibly in pieces, so the test asks only that
    // something is there.
    EXPECT_GT(Count(PositionPage(1)), 0u);
}

TEST_F(PageHistoryTest, UndoToTakesBackWhatCameAfterTheMarkForGoodAndOneStepMore) {
    ink.BeginStroke(PositionPage(1), Row(10));
    ink.BeginStroke(PositionPage(1), Row(30));
    // Marks the step of the second row, the newest one before the tap.
    const uint64_t mark = history.Mark();
    // What the tap's fingers drew before they were known as a tap.
    ink.BeginStroke(PositionPage(1), Row(50));
    ink.BeginStroke(PositionPage(1), Row(70));
    // Four strokes become one: the rows at 70 and 50 are taken back for good, then the row at 30
    // is undone in the usual way, so it alone can be redone.
    history.UndoTo(mark);
    EXPECT_EQ(Count(PositionPage(1)), 1u);
    ASSERT_TRUE(history.Redo()) << "the step before the tap comes back";
    EXPECT_EQ(Count(PositionPage(1)), 2u);
    EXPECT_FALSE(history.Redo()) << "what the tap drew is gone for good";

    history.UndoTo(history.Mark());
    EXPECT_EQ(Count(PositionPage(1)), 1u) << "nothing after the mark: one step back";
}

TEST_F(PageHistoryTest, ARebindMovesTheShownPageOnlyWhenItWasTheOneMoved) {
    ink.BeginStroke(PositionPage(1), Row(10));
    ink.BeginStroke(PositionPage(4), Row(10));
    // False speaks only of the page shown: the ink of page 4 does move, as the count under its new
    // key proves.
    EXPECT_FALSE(history.Rebind(PositionPage(4), SlidePage(404))) << "another page moved";
    EXPECT_EQ(history.Page(), PositionPage(1));
    EXPECT_EQ(Count(SlidePage(404)), 1u);

    EXPECT_FALSE(history.Rebind(PositionPage(9), SlidePage(909))) << "nothing drawn there";
    EXPECT_TRUE(history.Rebind(PositionPage(1), SlidePage(260)));
    EXPECT_EQ(history.Page(), SlidePage(260));
    // The undo steps went along to the new key with the strokes.
    EXPECT_TRUE(history.CanUndo());
}

}  // namespace
}  // namespace tpt

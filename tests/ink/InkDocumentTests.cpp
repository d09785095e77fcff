// The ink document without a window: a page's steps, the eraser drag as one
// step, strokes restored as one step, a page moved under its slide's key, and
// where the slide lies on the canvas.

#include "tool/ink/InkDocument.h"
#include "tool/ink/SlideMapping.h"

#include <gtest/gtest.h>

#include <vector>

namespace tpt {
namespace {

// Points lie 20 apart from x 0, so six of them reach x 100. The height y doubles as the row's
// name, which Rows and Shape read back.
Stroke Row(float y, size_t points = 6) {
    std::vector<InkPoint> p;
    for (size_t i = 0; i < points; ++i)
        p.push_back({20.0f * static_cast<float>(i), y});
    return Stroke(std::move(p), 0xFFFF0000, 4.0f, true, true);
}

size_t Count(const InkDocument& ink, PageKey page) {
    const StrokeList* list = ink.Strokes(page);
    return list ? list->size() : 0;
}

// The two sorts of key: a page known by its position and one known by its slide. Rebind moves ink
// from the first to the second.
constexpr PageKey kThird = PositionPage(3);
constexpr PageKey kSlide260 = SlidePage(260);

TEST(InkDocument, EveryChangeIsOneStepOfItsPageOnly) {
    InkDocument ink;
    ink.BeginStroke(kThird, Row(10));
    ink.BeginStroke(kThird, Row(50));
    ink.BeginStroke(PositionPage(4), Row(10));
    const uint64_t before = ink.Revision();
    // Clearing is a single step, so the first undo below brings both rows back and the second
    // takes away the row at 50.
    ASSERT_TRUE(ink.ClearPage(kThird));
    EXPECT_GT(ink.Revision(), before);
    EXPECT_EQ(Count(ink, kThird), 0u);
    EXPECT_EQ(Count(ink, PositionPage(4)), 1u);
    ASSERT_TRUE(ink.Undo(kThird));
    EXPECT_EQ(Count(ink, kThird), 2u);
    ASSERT_TRUE(ink.Undo(kThird));
    EXPECT_EQ(Count(ink, kThird), 1u);
    EXPECT_TRUE(ink.CanRedo(kThird));
    // Page 4 was not undone, and each page has its own history, so it has nothing to redo.
    EXPECT_FALSE(ink.CanRedo(PositionPage(4)));
    EXPECT_EQ(ink.InkedPages(), (std::vector<PageKey>{kThird, PositionPage(4)}));
    EXPECT_FALSE(ink.ClearPage(PositionPage(9))) << "a page never inked has nothing to clear";
}

TEST(InkDocument, AnEraserDragIsOneStepHoweverManyCutsItMakes) {
    InkDocument ink;
    ink.BeginStroke(kThird, Row(10));
    ink.BeginStroke(kThird, Row(30));
    // At y 20 the eraser lies midway between the rows at 10 and 30, so one call can cut both. A
    // result without a value means nothing was hit.
    ASSERT_TRUE(ink.EraseAt(kThird, 40, 20, 6, 12).has_value());
    ASSERT_TRUE(ink.EraseAt(kThird, 80, 20, 6, 12).has_value());
    EXPECT_FALSE(ink.EraseAt(kThird, 500, 500, 6, 12).has_value()) << "nothing under it";
    // The miss just before does not end the drag. It stays open until FinishErase.
    EXPECT_TRUE(ink.Erasing());
    // Cutting can split a stroke in pieces, so the points are added up over all of them: below 2 *
    // 6 = 12 means some are gone.
    size_t points = 0;
    for (const PageStroke& entry : *ink.Strokes(kThird))
        points += entry.stroke.Points().size();
    EXPECT_LT(points, 12u) << "both rows are cut";
    // Turns everything cut since the first EraseAt into one step of the page's history.
    ink.FinishErase();
    EXPECT_FALSE(ink.Erasing());
    ASSERT_TRUE(ink.Undo(kThird));
    EXPECT_EQ(Count(ink, kThird), 2u) << "one undo takes the whole drag back";
    EXPECT_EQ(ink.Strokes(kThird)->at(0).stroke.Points().size(), 6u);
}

TEST(InkDocument, AnEraseOnAnotherPageEndsTheDragOfTheFirst) {
    InkDocument ink;
    ink.BeginStroke(kThird, Row(10));
    ink.BeginStroke(PositionPage(4), Row(10));
    ASSERT_TRUE(ink.EraseAt(kThird, 40, 10, 6, 12));
    // Erasing on page 4 has to record the third page's drag first. FinishErase is called once, yet
    // each page has its own step to undo.
    ASSERT_TRUE(ink.EraseAt(PositionPage(4), 40, 10, 6, 12));
    ink.FinishErase();
    ASSERT_TRUE(ink.Undo(kThird));
    ASSERT_TRUE(ink.Undo(PositionPage(4)));
    EXPECT_EQ(Count(ink, kThird), 1u);
    EXPECT_EQ(Count(ink, PositionPage(4)), 1u);
}

// The rows' heights in drawing order (bottom first).
std::vector<float> Rows(const InkDocument& ink, PageKey page) {
    // Reads each stroke's first point, so every stroke on the page must have at least one.
    std::vector<float> rows;
    if (const StrokeList* list = ink.Strokes(page)) {
        for (const PageStroke& entry : *list)
            rows.push_back(entry.stroke.Points().front().y);
    }
    return rows;
}

TEST(InkDocument, RestoredStrokesAreOneStepUnderWhatIsThere) {
    InkDocument ink;
    const uint64_t drawn = ink.BeginStroke(kSlide260, Row(10));
    std::vector<Stroke> kept;
    kept.push_back(Row(100));
    kept.push_back(Row(200));
    // The restored strokes go in below the one already drawn and keep their own order, giving 100,
    // 200, 10.
    ASSERT_TRUE(ink.AddStrokes(kSlide260, std::move(kept)));
    EXPECT_EQ(Rows(ink, kSlide260), (std::vector<float>{100, 200, 10}));
    EXPECT_NE(ink.DrawnStroke(kSlide260, drawn), nullptr) << "the stroke drawn keeps its serial";
    // The restoring is the newest step although its strokes lie at the bottom, so undo removes
    // those two and leaves the row at 10.
    ASSERT_TRUE(ink.Undo(kSlide260));
    EXPECT_EQ(Rows(ink, kSlide260), (std::vector<float>{10}));
    ASSERT_TRUE(ink.Redo(kSlide260));
    EXPECT_EQ(Rows(ink, kSlide260), (std::vector<float>{100, 200, 10}));
    // An empty list changes nothing and is refused, so no empty step is left to undo.
    EXPECT_FALSE(ink.AddStrokes(kSlide260, {}));
}

TEST(InkDocument, APageMovesUnderItsSlideWithItsHistory) {
    InkDocument ink;
    const uint64_t serial = ink.BeginStroke(kThird, Row(10));
    ink.BeginStroke(kThird, Row(30));
    // The target has no ink yet, so the page moves over whole, history included: two undos work
    // under the new key, and then none are left. Serials stay the same as well.
    ASSERT_TRUE(ink.Rebind(kThird, kSlide260));
    EXPECT_EQ(ink.Strokes(kThird), nullptr);
    EXPECT_EQ(Count(ink, kSlide260), 2u);
    EXPECT_NE(ink.DrawnStroke(kSlide260, serial), nullptr) << "a pointer draws on";
    ASSERT_TRUE(ink.Undo(kSlide260));
    ASSERT_TRUE(ink.Undo(kSlide260));
    EXPECT_FALSE(ink.CanUndo(kSlide260));
    EXPECT_FALSE(ink.Rebind(PositionPage(7), kSlide260)) << "nothing drawn there";
}

TEST(InkDocument, APageMovedOntoInkedSlideAddsItsStrokesAsOneStep) {
    InkDocument ink;
    ink.BeginStroke(kSlide260, Row(10));
    ink.BeginStroke(kThird, Row(30));
    ink.BeginStroke(kThird, Row(50));
    // This target has ink of its own, so the two rows are added to its one as a single step: 1 + 2
    // = 3, and one undo gives 1 again.
    ASSERT_TRUE(ink.Rebind(kThird, kSlide260));
    EXPECT_EQ(Count(ink, kSlide260), 3u);
    ASSERT_TRUE(ink.Undo(kSlide260));
    EXPECT_EQ(Count(ink, kSlide260), 1u) << "the strokes that came over go back together";
    // The page the strokes came from is no longer listed, so the same ink cannot turn up under two
    // keys.
    EXPECT_EQ(ink.InkedPages(), (std::vector<PageKey>{kSlide260}));
}

// The smart pen's figure takes the drawn stroke's place as one step: undo gives
// the drawn stroke back where it was, redo the figure again.
TEST(InkDocument, AReplacedStrokeComesBackWithOneUndo) {
    InkDocument ink;
    ink.BeginStroke(kThird, Row(10));
    // Nine points against the figure's three, so the count alone shows which of the two is in
    // place.
    const uint64_t drawn = ink.BeginStroke(kThird, Row(50, 9));
    ink.BeginStroke(kThird, Row(90));
    // A serial that is not on the given page returns 0. The second call uses a real serial with
    // the wrong page.
    EXPECT_EQ(ink.ReplaceStroke(kThird, 12345, Row(70)), 0u) << "no such stroke";
    EXPECT_EQ(ink.ReplaceStroke(PositionPage(4), drawn, Row(70)), 0u) << "not on that page";
    const uint64_t before = ink.Revision();
    const uint64_t figure = ink.ReplaceStroke(kThird, drawn, Row(70, 3));
    ASSERT_NE(figure, 0u);
    EXPECT_NE(figure, drawn);
    EXPECT_GT(ink.Revision(), before);
    ASSERT_EQ(Count(ink, kThird), 3u);
    // The figure takes the old stroke's place at index 1, between the rows at 10 and 90, so what
    // lies above and below does not change.
    EXPECT_EQ(ink.Strokes(kThird)->at(1).serial, figure);
    EXPECT_EQ(ink.Strokes(kThird)->at(1).stroke.Points().size(), 3u);
    EXPECT_EQ(ink.DrawnStroke(kThird, drawn), nullptr);

    ASSERT_TRUE(ink.Undo(kThird));
    ASSERT_EQ(Count(ink, kThird), 3u);
    // Undo brings back the same serial as well as the points, so whoever holds that serial can
    // find the stroke again.
    EXPECT_EQ(ink.Strokes(kThird)->at(1).serial, drawn);
    EXPECT_EQ(ink.Strokes(kThird)->at(1).stroke.Points().size(), 9u);
    ASSERT_TRUE(ink.Redo(kThird));
    EXPECT_EQ(ink.Strokes(kThird)->at(1).serial, figure);
    // This undo takes back the replacement. The next two remove the row at 90 and the drawn
    // stroke, which leaves only the row at 10.
    ASSERT_TRUE(ink.Undo(kThird));
    ASSERT_TRUE(ink.Undo(kThird));  // then the stroke on top of it
    ASSERT_TRUE(ink.Undo(kThird));  // then the drawn stroke itself
    EXPECT_EQ(Count(ink, kThird), 1u);
}

TEST(InkDocument, ClearAllForgetsPagesAndHistory) {
    InkDocument ink;
    ink.BeginStroke(kThird, Row(10));
    // The drag is left open here, so ClearAll has to drop it too. Otherwise the FinishErase
    // further down would record a step for a page that was cleared.
    ASSERT_TRUE(ink.EraseAt(kThird, 40, 10, 6, 12));
    ink.ClearAll();
    EXPECT_FALSE(ink.Erasing());
    EXPECT_TRUE(ink.InkedPages().empty());
    EXPECT_FALSE(ink.CanUndo(kThird));
    ink.FinishErase();  // nothing left to record
    EXPECT_FALSE(ink.CanUndo(kThird));
}

// An aspect of 0 stands for unknown. The rectangle expected is in the window's pixels, as x, y,
// width and height.
struct SlideRectCase {
    const char* what;
    float aspect, width, height;
    InkRect expected;
};

class SlideRectTest : public ::testing::TestWithParam<SlideRectCase> {};

TEST_P(SlideRectTest, LiesAsTheProgramsDrawTheSlide) {
    const SlideRectCase& c = GetParam();
    const InkRect r = SlideRectInWindow(c.aspect, c.width, c.height);
    EXPECT_NEAR(r.x, c.expected.x, 0.01f) << c.what;
    EXPECT_NEAR(r.y, c.expected.y, 0.01f) << c.what;
    EXPECT_NEAR(r.w, c.expected.w, 0.01f) << c.what;
    EXPECT_NEAR(r.h, c.expected.h, 0.01f) << c.what;
}

// The slide keeps its shape and is centred. At 1280 wide, 16:9 is 720 high, which leaves 1024 -
// 720 = 304, so 152 above and below. At 1080 high, 4:3 is 1440 wide, which leaves 480, so 240 on
// each side.
INSTANTIATE_TEST_SUITE_P(
    Windows, SlideRectTest,
    ::testing::Values(
        SlideRectCase{"16:9 on 16:9", 16.0f / 9, 1920, 1080, {0, 0, 1920, 1080}},
        SlideRectCase{
            "16:9 on 5:4, bars above and below", 16.0f / 9, 1280, 1024, {0, 152, 1280, 720}},
        SlideRectCase{
            "4:3 on 16:9, bars left and right", 4.0f / 3, 1920, 1080, {240, 0, 1440, 1080}},
        SlideRectCase{"unknown aspect: the whole window", 0, 1280, 1024, {0, 0, 1280, 1024}},
        SlideRectCase{"an empty window", 16.0f / 9, 0, 0, {0, 0, 0, 0}}));

TEST(SlideMapping, APlaceOnTheSlideIsTheSamePlaceOnEverySize) {
    // The presenter view and the show swap monitors: a point a third across the
    // slide and half down stays there on both.
    const SlideMapping laptop = MappingForSlide(SlideRectInWindow(16.0f / 9, 1920, 1080));
    const SlideMapping projector = MappingForSlide(SlideRectInWindow(16.0f / 9, 1280, 1024));
    // 640 of 1920 is a third across and 540 of 1080 is half down. On the projector that is 1280 /
    // 3, about 426.67, and 152 + 360 = 512, the bar plus half of 720.
    const InkPoint onSlide = laptop.ToSlide(640, 540);
    const InkPoint there = projector.ToCanvas(onSlide);
    EXPECT_NEAR(there.x, 1280.0f / 3, 0.01f);
    EXPECT_NEAR(there.y, 152 + 360, 0.01f);
    // The overload for a single number scales a width without moving it: 10 px on the laptop
    // become about 6.67 on the projector.
    EXPECT_NEAR(laptop.ToSlide(10.0f) * projector.scale, 10.0f * 1280 / 1920, 0.01f)
        << "widths shrink with the slide";
    // There and back must give the same place, within float rounding.
    const InkPoint back = laptop.ToCanvas(laptop.ToSlide(123.5f, 77.25f));
    EXPECT_NEAR(back.x, 123.5f, 1e-3f);
    EXPECT_NEAR(back.y, 77.25f, 1e-3f);
}

// The first point and point count of every stroke of the page, in order.
std::vector<std::pair<float, size_t>> Shape(const InkDocument& ink, PageKey page) {
    // The height names the row and the count shows how much of it was cut. Serials are left out,
    // since one of the two documents compared has drawn a stroke more.
    std::vector<std::pair<float, size_t>> shape;
    if (const StrokeList* list = ink.Strokes(page)) {
        for (const PageStroke& e : *list)
            shape.emplace_back(e.stroke.Points().front().y, e.stroke.Points().size());
    }
    return shape;
}

TEST(InkDocument, AWithdrawnStrokeLeavesTheHistoryAsIfNeverDrawn) {
    // The same changes with and without a stroke that is withdrawn while others
    // are drawn and cut after it began.
    InkDocument with, without;
    uint64_t palm = 0;
    for (InkDocument* ink : {&with, &without}) {
        ink->BeginStroke(kThird, Row(10));
        ink->BeginStroke(kThird, Row(30));
        if (ink == &with)
            palm = ink->BeginStroke(kThird, Row(200, 3));
        // Drawn after the stroke that will be withdrawn, as are the cut and the row at 70, so its
        // step lies in the middle of the history. At y 200 it is well clear of the eraser at y 20.
        ink->BeginStroke(kThird, Row(50));
        ASSERT_TRUE(ink->EraseAt(kThird, 40, 20, 6, 12).has_value());  // cuts 10 and 30
        ink->FinishErase();
        ink->BeginStroke(kThird, Row(70));
    }
    const uint64_t before = with.Revision();
    // Takes the stroke and its step out while the later steps stay. The serial is then unknown, so
    // a second call returns false.
    ASSERT_TRUE(with.Withdraw(kThird, palm));
    EXPECT_GT(with.Revision(), before);
    EXPECT_FALSE(with.Withdraw(kThird, palm)) << "it is gone";
    EXPECT_EQ(Shape(with, kThird), Shape(without, kThird));
    // Every undo and every redo gives the same pages.
    while (without.CanUndo(kThird)) {
        // Both documents step back together, with the one that never had the stroke setting the
        // pace. An empty step left behind would put them out of line.
        ASSERT_TRUE(with.Undo(kThird));
        ASSERT_TRUE(without.Undo(kThird));
        ASSERT_EQ(Shape(with, kThird), Shape(without, kThird));
    }
    // No extra step may remain once the other document has run out.
    EXPECT_FALSE(with.CanUndo(kThird));
    while (without.CanRedo(kThird)) {
        ASSERT_TRUE(with.Redo(kThird));
        ASSERT_TRUE(without.Redo(kThird));
        ASSERT_EQ(Shape(with, kThird), Shape(without, kThird));
    }
}

TEST(InkDocument, WithdrawingTheNewestStrokeGivesBackWhatCouldBeRedone) {
    InkDocument ink;
    ink.BeginStroke(kThird, Row(10));
    ink.BeginStroke(kThird, Row(30));
    ASSERT_TRUE(ink.Undo(kThird));
    const uint64_t palm = ink.BeginStroke(kThird, Row(200, 3));
    // Drawing after an undo normally gives up what could be redone, here the row at 30.
    // Withdrawing the new stroke must bring that back.
    EXPECT_FALSE(ink.CanRedo(kThird));
    ASSERT_TRUE(ink.Withdraw(kThird, palm));
    EXPECT_TRUE(ink.CanRedo(kThird));
    ASSERT_TRUE(ink.Redo(kThird));
    EXPECT_EQ(Count(ink, kThird), 2u);
    // A stroke cut by an eraser meanwhile is no longer there to withdraw.
    const uint64_t cut = ink.BeginStroke(kThird, Row(300));
    // The cut puts pieces in the stroke's place, so its serial can no longer be withdrawn. The
    // drag is left open on purpose: even a refused Withdraw records it as a step first.
    ASSERT_TRUE(ink.EraseAt(kThird, 40, 300, 6, 6).has_value());
    EXPECT_FALSE(ink.Withdraw(kThird, cut));
    EXPECT_FALSE(ink.Erasing()) << "the drag became its step first";
}

}  // namespace
}  // namespace tpt

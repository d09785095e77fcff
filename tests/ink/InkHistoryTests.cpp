// Undo history, the eraser drag's step, the two-finger tap, the laser's fading
// and the strokes of the pen kinds: plain logic on stroke lists, no window.

#include "tool/ink/EraseStepBuilder.h"
#include "tool/ink/InkHistory.h"
#include "tool/ink/LaserInk.h"
#include "tool/ink/PenStyle.h"
#include "tool/ink/ShapeOutline.h"
#include "tool/ink/TwoFingerTap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace tpt {
namespace {

// Lays the points 10 apart at one height, so five of them run from x 0 to 40. The constant y
// serves as the stroke's label when lists are compared. The count must be at least 1, because Look
// reads the first point.
Stroke Line(float y, size_t points = 5) {
    std::vector<InkPoint> p;
    for (size_t i = 0; i < points; ++i)
        p.push_back({10.0f * static_cast<float>(i), y});
    return Stroke(std::move(p), 0xFFFF0000, 4.0f, true, true);
}

// Serial and first point of every stroke: enough to tell lists apart.
struct Seen {
    uint64_t serial;
    float y;
    size_t points;
    friend bool operator==(const Seen&, const Seen&) = default;
};
// Copies the values out instead of keeping references, so a snapshot taken before an undo still
// holds after the list has changed.
std::vector<Seen> Look(const StrokeList& list) {
    std::vector<Seen> seen;
    for (const PageStroke& e : list)
        seen.push_back({e.serial, e.stroke.Points().front().y, e.stroke.Points().size()});
    return seen;
}

class InkHistoryTest : public ::testing::Test {
  protected:
    // Appends a stroke as the pen does and records its step.
    void Draw(float y) {
        // The stroke must be in the list before the step is made: AppendStep is given only the
        // list and has to find the new stroke there.
        list.push_back({next++, Line(y)});
        history.Record(1, AppendStep(list));
    }
    // Cuts the stroke at index by the serial rules of an erase: it goes, and
    // fragments with new serials take its place.
    void Cut(EraseStepBuilder& builder, size_t index, int fragments) {
        // Begin runs before each cut, also when the builder is already open. A drag of several
        // cuts therefore stays one step until Finish is called.
        builder.Begin(list);
        // Moved out before the erase, because its height is still needed for the fragments and the
        // builder takes the whole stroke at the end.
        PageStroke old = std::move(list[index]);
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
        for (int f = 0; f < fragments; ++f) {
            // Announces the serial the fragment is about to get, so it has to come before the
            // next++ in the insert below.
            builder.Created(next);
            // The fragments take the old stroke's place in drawing order: two fragments of index 2
            // land at 2 and 3, and what followed moves up by one. Their height is 0.5 more and
            // they have 2 points, so Look can tell them from the original.
            list.insert(list.begin() + static_cast<std::ptrdiff_t>(index + f),
                        PageStroke{next++, Line(old.stroke.Points().front().y + 0.5f, 2)});
        }
        // Handed over last, since the loop above still reads the old stroke's points.
        builder.Removed(std::move(old));
    }

    StrokeList list;
    InkHistory history;
    // Draw and Cut share this counter, so no two strokes or fragments of a test have the same
    // serial.
    uint64_t next = 1;
};

TEST_F(InkHistoryTest, UndoAndRedoAStrokeAtATime) {
    Draw(10);
    Draw(20);
    const auto both = Look(list);
    EXPECT_TRUE(history.Undo(1, list));
    EXPECT_EQ(Look(list), (std::vector<Seen>{both[0]}));
    EXPECT_TRUE(history.CanRedo(1));
    EXPECT_TRUE(history.Undo(1, list));
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(history.Undo(1, list)) << "nothing left to undo";
    EXPECT_TRUE(history.Redo(1, list));
    EXPECT_TRUE(history.Redo(1, list));
    EXPECT_EQ(Look(list), both);
    EXPECT_FALSE(history.Redo(1, list));
    // Each redo puts its step back on the undo side, so two undos and two redos end with the count
    // they began with.
    EXPECT_EQ(history.UndoCount(1), 2u);
}

TEST_F(InkHistoryTest, ANewStepDropsWhatCouldBeRedone) {
    Draw(10);
    Draw(20);
    ASSERT_TRUE(history.Undo(1, list));
    Draw(30);
    EXPECT_FALSE(history.CanRedo(1));
    EXPECT_FALSE(history.Redo(1, list));
    // The strokes at 10 and 30; the one at 20 was undone and its step went when 30 was recorded.
    EXPECT_EQ(list.size(), 2u);
}

TEST_F(InkHistoryTest, ClearIsOneStepThatBringsEveryStrokeBack) {
    Draw(10);
    Draw(20);
    Draw(30);
    const auto before = Look(list);
    // ClearStep empties the list itself while making the step; the next check sees that before any
    // undo or redo has run.
    history.Record(1, ClearStep(list));
    EXPECT_TRUE(list.empty());
    ASSERT_TRUE(history.Undo(1, list));
    EXPECT_EQ(Look(list), before);
    ASSERT_TRUE(history.Redo(1, list));
    EXPECT_TRUE(list.empty());
}

TEST_F(InkHistoryTest, PagesKeepTheirOwnHistory) {
    Draw(10);
    // A second list stands for page 2. The history holds no lists of its own, so the caller must
    // pass the list that belongs to the page number.
    StrokeList other{{next++, Line(50)}};
    history.Record(2, AppendStep(other));
    EXPECT_EQ(history.UndoCount(1), 1u);
    EXPECT_EQ(history.UndoCount(2), 1u);
    ASSERT_TRUE(history.Undo(2, other));
    EXPECT_TRUE(other.empty());
    EXPECT_EQ(list.size(), 1u);
    EXPECT_TRUE(history.CanUndo(1));
    // Clear reaches all pages and both directions: page 1 had a step to undo and page 2 one to
    // redo.
    history.Clear();
    EXPECT_FALSE(history.CanUndo(1));
    EXPECT_FALSE(history.CanRedo(2));
}

TEST_F(InkHistoryTest, KeepsTheNewestHundredSteps) {
    for (int i = 0; i < 130; ++i)
        Draw(static_cast<float>(i));
    // 130 steps were recorded, and the oldest ones are dropped beyond the limit. Their strokes
    // stay in the list; only the means to undo them is lost.
    EXPECT_EQ(history.UndoCount(1), InkHistory::kMaxSteps);
    while (history.Undo(1, list)) {
    }
    // The 30 oldest strokes can no longer be taken back.
    ASSERT_EQ(list.size(), 30u);
    // Strokes 0 to 29 remain, so the last of them lies at 29.
    EXPECT_EQ(list.back().stroke.Points().front().y, 29.0f);
}

TEST_F(InkHistoryTest, AStepThatNoLongerMatchesTheListChangesNothing) {
    Draw(10);
    list.clear();  // changed behind the history's back
    // The list again has one stroke, as the step expects, but with serial 2 instead of 1.
    // Comparing sizes alone would not notice the difference.
    list.push_back({next++, Line(40)});
    const auto now = Look(list);
    EXPECT_FALSE(history.Undo(1, list));
    EXPECT_EQ(Look(list), now);
}

TEST_F(InkHistoryTest, RevertForgetsTheStep) {
    Draw(10);
    Draw(20);
    // Names the step of the stroke at 20. A later step has a greater mark, and taking that step
    // back makes this one the newest again with its value unchanged.
    const uint64_t mark = history.NewestMark(1);
    Draw(30);
    EXPECT_GT(history.NewestMark(1), mark);
    // Unlike Undo, Revert leaves nothing to redo, though the list changes in the same way.
    ASSERT_TRUE(history.Revert(1, list));
    EXPECT_EQ(history.NewestMark(1), mark);
    EXPECT_FALSE(history.CanRedo(1));
    EXPECT_EQ(list.size(), 2u);
}

// A gesture's own steps taken back by Revert leave what could be redone
// before them redoable again; an undo or redo in between ends that.
TEST_F(InkHistoryTest, RevertingTheStepsOfAGestureGivesBackWhatCouldBeRedone) {
    Draw(10);
    Draw(20);
    Draw(30);
    const auto all = Look(list);
    ASSERT_TRUE(history.Undo(1, list));
    ASSERT_TRUE(history.Undo(1, list));  // 30 and 20 can be redone
    Draw(40);                            // the gesture's first dot drops them
    Draw(50);                            // and its second
    EXPECT_FALSE(history.CanRedo(1));
    // Takes back 50, which had nothing to drop, since 40 had already emptied the redo side.
    ASSERT_TRUE(history.Revert(1, list));
    EXPECT_FALSE(history.CanRedo(1)) << "only the step that dropped them gives them back";
    // Takes back 40, the step that dropped 30 and 20, so both return to the redo side.
    ASSERT_TRUE(history.Revert(1, list));
    EXPECT_EQ(history.RedoCount(1), 2u);
    ASSERT_TRUE(history.Redo(1, list));
    ASSERT_TRUE(history.Redo(1, list));
    EXPECT_EQ(Look(list), all);

    // Dropped by a step that was later undone (not reverted): gone for good.
    ASSERT_TRUE(history.Undo(1, list));
    // Drops the stroke at 30, which the undo above had made redoable.
    Draw(60);
    ASSERT_TRUE(history.Undo(1, list));
    ASSERT_TRUE(history.Redo(1, list));
    // The stroke at 60 went through an undo and a redo first, so reverting it no longer brings 30
    // back.
    ASSERT_TRUE(history.Revert(1, list));
    EXPECT_FALSE(history.CanRedo(1));
}

// An eraser drag over several strokes: fragments of fragments, a stroke wholly
// removed, strokes left alone. Undo gives back exactly the list before the drag;
// only the strokes it changed are held.
struct DragCase {
    const char* name;
    // Each index counts in the list as the cuts before it left it. In SeveralStrokes, five strokes
    // become six after {0, 2} and stay six after {3, 1}; {5, 0} then removes the last one, and {0,
    // 0} removes the first fragment of the first cut, leaving four.
    std::vector<std::pair<size_t, int>> cuts;  // index in the list at that moment, fragments
};

// Takes the parameter through WithParamInterface because the fixture already derives from Test;
// TestWithParam would add a second Test base.
class EraseDragTest : public InkHistoryTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(EraseDragTest, UndoRestoresTheListBeforeTheDrag) {
    for (int i = 0; i < 5; ++i)
        Draw(10.0f * static_cast<float>(i));
    const auto before = Look(list);
    EraseStepBuilder builder;
    for (const auto& [index, fragments] : GetParam().cuts)
        Cut(builder, index, fragments);
    const auto after = Look(list);
    // Closes the drag: all cuts since the first Begin become one step, and the builder is ready
    // for another drag.
    InkStep step = builder.Finish(list);
    EXPECT_FALSE(builder.Open());
    for (const InkEntry& e : step.removed)
        EXPECT_TRUE(e.stroke.has_value()) << "a removed stroke is held";
    // At most one held stroke per cut, and fewer when a fragment is cut again. FragmentCutAgain
    // makes three cuts, but only one of the strokes it removes was there before the drag.
    EXPECT_LE(step.removed.size(), GetParam().cuts.size());
    // The step is moved away here, so everything asked of it has to be asked before.
    history.Record(1, std::move(step));
    ASSERT_TRUE(history.Undo(1, list));
    EXPECT_EQ(Look(list), before);
    ASSERT_TRUE(history.Redo(1, list));
    EXPECT_EQ(Look(list), after);
    // A second undo shows that the step still holds all it needs after its strokes have gone into
    // the list and out again.
    ASSERT_TRUE(history.Undo(1, list));
    EXPECT_EQ(Look(list), before);
}

// The names become parts of the test names, which gtest wants unique and made of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(
    Cases, EraseDragTest,
    ::testing::Values(DragCase{"OneCutInTwo", {{2, 2}}}, DragCase{"OneRemoved", {{0, 0}}},
                      DragCase{"LastRemoved", {{4, 0}}},
                      DragCase{"FragmentCutAgain", {{1, 2}, {2, 2}, {2, 0}}},
                      DragCase{"SeveralStrokes", {{0, 2}, {3, 1}, {5, 0}, {0, 0}}},
                      DragCase{"EverythingGone", {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InkHistoryTest, AnEraserDragThatChangesNothingIsNoStep) {
    Draw(10);
    EraseStepBuilder builder;
    // Finish without a Begin is allowed and gives an empty step, which Record then ignores, so
    // callers need not check first.
    InkStep step = builder.Finish(list);
    EXPECT_TRUE(step.Empty());
    history.Record(1, std::move(step));
    EXPECT_EQ(history.UndoCount(1), 1u);  // only the stroke
}

// Press and lift times (ms) and travel of the two contacts.
struct TapCase {
    const char* name;
    uint64_t down1, down2, up1, up2;
    // Added to x once per contact, right after its press, and compared with the detector's limit
    // of 24: 3 is still a tap, 40 is not.
    float travel;
    // Adds a third contact that goes down and up together with the second.
    bool third;
    bool tap;
};

class TwoFingerTapTest : public ::testing::TestWithParam<TapCase> {};

TEST_P(TwoFingerTapTest, TellsATapFromDrawing) {
    const TapCase& c = GetParam();
    TwoFingerTap detector(24.0f);
    struct Event {
        uint64_t at;
        int what;  // 0 down, 1 up
        uint32_t id;
    };
    // Written contact by contact and then sorted by time, because a contact may lift before the
    // other is pressed, as in OneAfterTheOther (up at 100, down at 150). The stable sort keeps
    // presses before lifts at equal times.
    std::vector<Event> events = {{c.down1, 0, 1}, {c.down2, 0, 2}, {c.up1, 1, 1}, {c.up2, 1, 2}};
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.at < b.at; });
    bool tapped = false;
    for (const Event& e : events) {
        const InkPoint at{100.0f * static_cast<float>(e.id), 100.0f};
        if (e.what == 0) {
            detector.Down(e.id, at, e.at);
            detector.Move(e.id, {at.x + c.travel, at.y});
            if (c.third && e.id == 2)
                detector.Down(3, {300, 300}, e.at);
        } else {
            // Up stands left of the || so that it runs for every lift; the other way round, a tap
            // already seen would keep the detector from hearing of the later ones.
            tapped = detector.Up(e.id, e.at) || tapped;
            if (c.third && e.id == 2)
                tapped = detector.Up(3, e.at) || tapped;
        }
    }
    EXPECT_EQ(tapped, c.tap);
}

// The failing cases each break one condition. MovedTooFar has the times of Tap and differs only in
// travel, and HeldTooLong has its presses but lifts almost half a second later.
INSTANTIATE_TEST_SUITE_P(
    Cases, TwoFingerTapTest,
    ::testing::Values(TapCase{"Tap", 0, 30, 120, 140, 3, false, true},
                      TapCase{"SecondPressTooLate", 0, 250, 300, 320, 0, false, false},
                      TapCase{"HeldTooLong", 0, 30, 600, 620, 0, false, false},
                      TapCase{"MovedTooFar", 0, 30, 120, 140, 40, false, false},
                      TapCase{"OneAfterTheOther", 0, 150, 100, 250, 0, false, false},
                      TapCase{"ThreeFingers", 0, 30, 120, 140, 0, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TwoFingerTap, EachGestureStartsAfresh) {
    TwoFingerTap detector;
    // Down answers true for the press that opens a gesture and false for the second finger. It is
    // true again at 1000, once both fingers have lifted.
    EXPECT_TRUE(detector.Down(1, {0, 0}, 0));
    EXPECT_FALSE(detector.Down(2, {50, 0}, 10));
    detector.Move(2, {500, 0});  // the second finger draws: no tap
    EXPECT_FALSE(detector.Up(1, 100));
    EXPECT_FALSE(detector.Up(2, 110));
    EXPECT_TRUE(detector.Down(1, {0, 0}, 1000));
    EXPECT_FALSE(detector.Down(2, {50, 0}, 1010));
    // The first lift is never the tap; the answer comes with the last one. Here the second finger
    // lifts first, so the order of lifting does not matter.
    EXPECT_FALSE(detector.Up(2, 1100));
    EXPECT_TRUE(detector.Up(1, 1110));
}

TEST(LaserInk, StaysASecondThenFadesOverHalfASecond) {
    struct Row {
        uint64_t after;
        float opacity;
    };
    // At 1250 the fade has run 250 of its 500 ms, which leaves 0.5; at 1499 it is 1 - 499/500 =
    // 0.002. The rows at 999 and 1000 show that the fade starts from full opacity without a jump.
    for (const Row& r : {Row{0, 1.0f}, Row{999, 1.0f}, Row{1000, 1.0f}, Row{1250, 0.5f},
                         Row{1499, 0.002f}, Row{1500, 0.0f}, Row{4000, 0.0f}}) {
        EXPECT_NEAR(LaserInk::Opacity(5000, 5000 + r.after), r.opacity, 0.001f) << r.after;
    }
}

TEST(LaserInk, TrailsFadeFrameByFrameAndAreForgotten) {
    LaserInk laser;
    const PointerKey a = TouchPointer(1), b = TouchPointer(2);
    laser.Begin(a, {100, 100}, 0xFFFF3B30, 8, 0);
    ASSERT_TRUE(laser.Extend(a, {200, 100}));
    EXPECT_FALSE(laser.Extend(b, {0, 0})) << "b draws no trail";
    laser.Begin(b, {100, 400}, 0xFFFF3B30, 8, 0);
    EXPECT_FALSE(laser.NextFrameIn(0)) << "nothing changes while both are drawn";
    laser.End(a, 100);
    EXPECT_EQ(laser.NextFrameIn(100), 1000u) << "a's fade starts a second after it ended";
    // The time is absolute: a ended at 100, so its fade begins at 1100 and 500 lies before it.
    EXPECT_TRUE(laser.Advance(500).empty()) << "nothing fades yet";
    const std::vector<InkRect> fading = laser.Advance(1200);
    ASSERT_EQ(fading.size(), 1u);
    EXPECT_LE(fading[0].y, 100.0f);
    EXPECT_LT(fading[0].y + fading[0].h, 400.0f) << "only a's area is repainted";
    EXPECT_EQ(laser.NextFrameIn(1200), LaserInk::kFrameMs);
    // At 1600 the trail is 1500 ms past its end and fully faded. Its area is still returned once,
    // or the last faint frame would stay on the screen.
    EXPECT_EQ(laser.Advance(1600).size(), 1u);  // a goes: its area once more
    EXPECT_EQ(laser.Count(), 1u);
    EXPECT_TRUE(laser.Drawing(b));
    ASSERT_TRUE(laser.Extend(b, {300, 400})) << "b keeps its trail after a went";
    laser.EndAll(2000);
    EXPECT_FALSE(laser.Drawing(b));
    // b ended at 2000 and not when a did, so it is gone 1500 ms later, at 3500.
    EXPECT_EQ(laser.Advance(3500).size(), 1u);
    EXPECT_EQ(laser.Count(), 0u);
    EXPECT_FALSE(laser.NextFrameIn(3500));
}

TEST(PenStyle, EachKindHasItsLook) {
    const Stroke pen = StartStroke(PenKindPen, {10, 10}, 0xFFFF3B30, 8);
    EXPECT_EQ(pen.Color(), 0xFFFF3B30u);
    EXPECT_TRUE(pen.TaperStart());
    EXPECT_EQ(pen.Profile(), StrokeProfile::Brush);

    Stroke marker = StartStroke(PenKindHighlighter, {10, 10}, 0xFFFF3B30, 8);
    // The alpha byte goes from 0xFF to 0x66, which is 102 of 255; the colour bytes stay as they
    // were.
    EXPECT_EQ(marker.Color(), 0x66FF3B30u) << "40 % of the colour";
    // Three times the width asked for, 3 * 8.
    EXPECT_EQ(marker.Width(), 24.0f);
    EXPECT_FALSE(marker.TaperStart());
    EXPECT_FALSE(marker.TaperEnd());
    // i * i % 5 runs 1, 4, 4, 1, 0, so x jumps back and forth and the points lie unevenly far
    // apart. A width that followed speed would vary here.
    for (int i = 1; i < 12; ++i)
        marker.AddPoint({10.0f + 7.0f * static_cast<float>(i * i % 5), 10.0f + 9.0f * i});
    for (float w : marker.ComputeWidths())
        EXPECT_EQ(w, 24.0f) << "the same width everywhere, whatever the speed";

    const Stroke line = StoredLine({0, 0}, {300, 400}, 0xFF2D7FF9, 6);
    // The line is 500 long (a 3-4-5 triangle), which at a spacing of about 3 needs at least 166
    // points.
    ASSERT_GE(line.Points().size(), 500u / 3);
    for (const InkPoint& p : line.Points())
        EXPECT_NEAR(p.y, p.x * 4.0f / 3.0f, 0.01f) << "on the segment";
    // The end itself is stored, even where the length is no whole number of spacings.
    EXPECT_NEAR(line.Points().back().x, 300.0f, 0.01f);
    for (size_t i = 1; i < line.Points().size(); ++i) {
        const float d = std::hypot(line.Points()[i].x - line.Points()[i - 1].x,
                                   line.Points()[i].y - line.Points()[i - 1].y);
        EXPECT_LE(d, kLineSpacing + 0.01f);
    }
    EXPECT_EQ(StoredLine({5, 5}, {5, 5}, 0xFF2D7FF9, 6).Points().size(), 1u) << "a dot";
    // The line still being dragged needs only its two ends; the points between them are added for
    // the stored one.
    EXPECT_EQ(LiveLine({0, 0}, {300, 400}, 0xFF2D7FF9, 6).Points().size(), 2u);
}

// A line of a length no screen has (a driver's garbage) has a bounded count of
// points: one of 3 million pixels had a million, and a longer one's count was the
// cast of 10^30 / 3 or of infinity to an integer.
TEST(PenStyle, AStoredLineOfAnyLengthHasABoundedCountOfPoints) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // The third end is finite in both coordinates, but its length, about 4.2e38, is more than a
    // float can hold.
    for (InkPoint end :
         {InkPoint{3e6f, 0}, InkPoint{1e30f, 0}, InkPoint{3e38f, -3e38f}, InkPoint{0, kInf}}) {
        const Stroke line = StoredLine({0, 0}, end, 0xFF2D7FF9, 6);
        // One more than the steps, because a line of n steps has n + 1 points. The check after it
        // makes sure that the limit does not shrink the line to a dot.
        EXPECT_LE(line.Points().size(), kMaxOutlineSteps + 1) << end.x << "," << end.y;
        EXPECT_GT(line.Points().size(), 1u);
    }
}

TEST(PenStyle, AnEraserCutKeepsTheHighlightersLook) {
    Stroke marker = StoredLine({0, 50}, {300, 50}, HighlighterColor(0xFF28C76F), 24);
    // The cut is centred on the middle of the line, so a piece remains on either side.
    const auto fragments = CutStroke(marker, 150, 50, 10, 10);
    ASSERT_TRUE(fragments);
    ASSERT_EQ(fragments->size(), 2u);
    for (const Stroke& f : *fragments) {
        EXPECT_EQ(f.Profile(), StrokeProfile::Uniform);
        // The alpha is still 0x66: a fragment takes the stroke's colour as it is, and reducing it
        // again would make each cut fainter.
        EXPECT_EQ(f.Color(), 0x6628C76Fu);
    }
}

}  // namespace
}  // namespace tpt

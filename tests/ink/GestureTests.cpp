// Each gesture on its own, press, moves, release and cancel, on a host of the test's
// own: a real document and laser, the areas it says changed recorded, no window.

#include "tool/ink/PenStyle.h"
#include "tool/ink/ShapeRecogniser.h"
#include "tool/ink/gestures/EraseGesture.h"
#include "tool/ink/gestures/FigureGesture.h"
#include "tool/ink/gestures/HeldGesture.h"
#include "tool/ink/gestures/LaserGesture.h"
#include "tool/ink/gestures/LineGesture.h"
#include "tool/ink/gestures/MakeGesture.h"
#include "tool/ink/gestures/SmartPenGesture.h"
#include "tool/ink/gestures/StrokeGesture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace tpt {
namespace {

constexpr uint32_t kColor = 0xFF2060C0;

// The gestures reach the document, the clock and the laser only through these overrides. A test
// steers by setting now and reads back the recorded calls. The counters only ever grow, while
// TakeChanges empties the lists of areas, so call it between steps when an exact number of
// repaints matters.
class Host : public GestureHost {
  public:
    InkDocument& Ink() override { return ink; }
    PageKey ShownPage() const override { return page; }
    const SlideMapping& Mapping() const override { return mapping; }
    uint64_t Now() const override { return now; }
    uint32_t PenColor() const override { return kColor; }
    // Eight canvas pixels. At the mapping's scale of 2 a pen stroke is expected to be 8 / 2 = 4
    // slide units wide, and the highlighter's 12, three times that.
    float PenWidth() const override { return 8; }
    // The area comes in slide units and is mapped here, so that the list holds canvas pixels
    // whichever of the two calls filled it. The margin is kept as given.
    void InkAreaChanged(const InkRect& area, float margin) override {
        changed.push_back(mapping.ToCanvas(area));
        margins.push_back(margin);
    }
    // The area is in canvas pixels already. Mapping it again would shift it by the slide's corner
    // and double it.
    void PixelsChanged(const InkRect& area, float margin) override {
        changed.push_back(area);
        margins.push_back(margin);
    }
    // Only the number of earlier points is kept. A span owns nothing, so holding on to it past the
    // call would risk reading points that are gone.
    void FigureChanged(std::span<const InkPoint> before, const Stroke&, float reach) override {
        bands.push_back({before.size(), reach});
    }
    void HistoryChanged() override { ++historyChanges; }
    void StrokeFinished() override { ++finished; }
    void DueChanged() override { ++dueChanges; }
    LaserInk& Laser() override { return laser; }
    void LaserChanged() override { ++laserChanges; }
    // Records the side in force at this moment, so a gesture with a side of its own has to call
    // SetEraserSide before it erases.
    void EraseAt(InkPoint at, bool pressed) override { erased.push_back({at, pressed, side}); }
    void SetEraserSide(float s) override { side = s; }

    // A page without ink may have no list at all, which counts as no strokes.
    size_t Strokes() const {
        const StrokeList* list = ink.Strokes(page);
        return list ? list->size() : 0;
    }
    // There is no null check, so the page must have ink before this is called. The reference goes
    // into the list itself: fetch it again after a step that can replace or remove the stroke.
    const Stroke& StrokeAt(size_t i) const { return ink.Strokes(page)->at(i).stroke; }
    // What changed since the last look.
    size_t TakeChanges() {
        // Areas and bands are counted together, since each is one repaint. Margins are left out of
        // the sum because every one of them belongs to an area already counted.
        const size_t n = changed.size() + bands.size();
        changed.clear();
        margins.clear();
        bands.clear();
        return n;
    }

    InkDocument ink;
    PageKey page = PositionPage(1);
    // Slide units of half a pixel, the slide's corner at 100, 0.
    SlideMapping mapping{100, 0, 2};
    // Milliseconds, moved on by hand. No real clock is read, so a hold can be made to end exactly
    // on time or one millisecond short.
    uint64_t now = 5000;
    LaserInk laser;
    std::vector<InkRect> changed;
    std::vector<float> margins;
    struct Band {
        size_t before;
        float reach;
    };
    std::vector<Band> bands;
    struct Erase {
        InkPoint at;
        bool pressed;
        float side;
    };
    std::vector<Erase> erased;
    // Stays 0 until a gesture sets a side, which is how a test sees that the tool's own eraser was
    // left alone.
    float side = 0;
    int historyChanges = 0, finished = 0, dueChanges = 0, laserChanges = 0;
};

// Every event carries the same pointer key, so a whole press belongs to one pointer. The laser
// test asks for its trail by this key.
PointerEvent Event(PointerEventType type, float x, float y, float pressure = 0) {
    PointerEvent e;
    e.type = type;
    e.key = TouchPointer(1);
    e.at = {x, y};
    e.pressure = pressure;
    return e;
}
PointerEvent Press(float x, float y, float pressure = 0) {
    return Event(PointerEventType::Press, x, y, pressure);
}
PointerEvent Move(float x, float y, float pressure = 0) {
    return Event(PointerEventType::Move, x, y, pressure);
}
// The release is not marked as positioned here, so its 0, 0 must not be taken for a place. A line
// that used it would end at slide x (0 - 100) / 2 = -50 instead of where it was dragged to.
PointerEvent Up() {
    return Event(PointerEventType::Release, 0, 0);
}
PointerEvent UpAt(float x, float y) {
    PointerEvent e = Event(PointerEventType::Release, x, y);
    // Tells the gesture that the release has a place of its own, so the end moves there: 240 on
    // the canvas becomes (240 - 100) / 2 = 70 on the slide.
    e.positioned = true;
    return e;
}

TEST(StrokeGestureTest, PenAndHighlighterDrawOneStrokeOnTheSlideFromPressToRelease) {
    struct Case {
        const char* what;
        PenKind kind;
        float pressure;
        uint32_t color;
        float width;  // slide units
        bool hasPressure;
    };
    const Case cases[] = {
        {"pen", PenKindPen, 0, kColor, 4, false},
        {"pen with pressure", PenKindPen, 0.5f, kColor, 4, true},
        {"highlighter", PenKindHighlighter, 0, HighlighterColor(kColor), 12, false},
    };
    // Each case runs to a release and to a cancel, and both must leave the same stroke: three
    // points and a single history change.
    for (const Case& c : cases) {
        for (const bool cancelled : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (cancelled ? ", cancelled" : ", released"));
            Host host;
            StrokeGesture gesture(host, c.kind);
            // The press alone puts the stroke into the document and makes its one history change.
            // The moves after it lengthen that stroke without adding steps.
            gesture.Press(Press(120, 40, c.pressure));
            ASSERT_EQ(host.Strokes(), 1u);
            EXPECT_EQ(gesture.Serial(), host.ink.Strokes(host.page)->at(0).serial);
            EXPECT_EQ(host.historyChanges, 1);
            const Stroke& stroke = host.StrokeAt(0);
            EXPECT_FLOAT_EQ(stroke.Points()[0].x, 10);  // (120 - 100) / 2
            EXPECT_FLOAT_EQ(stroke.Points()[0].y, 20);
            EXPECT_EQ(stroke.Color(), c.color);
            EXPECT_FLOAT_EQ(stroke.Width(), c.width);
            EXPECT_EQ(stroke.HasPressure(), c.hasPressure);
            ASSERT_EQ(host.TakeChanges(), 1u) << "the dot";

            // Half a pixel each way is about 0.71 px from the press, so neither a point nor a
            // repaint may come of it.
            gesture.Move(Move(120.5f, 40.5f, c.pressure));  // closer than 1.5 px
            EXPECT_EQ(host.StrokeAt(0).Points().size(), 1u);
            EXPECT_EQ(host.TakeChanges(), 0u);
            // This move and the next are each far enough to add one point and report one area,
            // hence three points and two changes. The last lies at (140 - 100) / 2 = 20 and 44 / 2
            // = 22.
            gesture.Move(Move(130, 40, c.pressure));
            gesture.Move(Move(140, 44, c.pressure));
            ASSERT_EQ(host.StrokeAt(0).Points().size(), 3u);
            EXPECT_FLOAT_EQ(host.StrokeAt(0).Points()[2].x, 20);
            EXPECT_FLOAT_EQ(host.StrokeAt(0).Points()[2].y, 22);
            ASSERT_EQ(host.TakeChanges(), 2u);

            if (cancelled)
                gesture.Cancel();
            else
                gesture.Release(Up());
            ASSERT_EQ(host.Strokes(), 1u) << "kept either way";
            EXPECT_EQ(host.StrokeAt(0).Points().size(), 3u);
            EXPECT_EQ(host.historyChanges, 1);
        }
    }
}

TEST(StrokeGestureTest, WithdrawnItsStrokeGoesAndItDrawsNoMore) {
    Host host;
    StrokeGesture gesture(host, PenKindPen);
    gesture.Press(Press(120, 40));
    gesture.Move(Move(160, 40));
    // Emptied here, so that the one area found below can only come from the withdrawal.
    host.TakeChanges();
    gesture.Withdraw();
    EXPECT_EQ(host.Strokes(), 0u);
    // One change for the press and one for taking the stroke away again.
    EXPECT_EQ(host.historyChanges, 2);
    ASSERT_EQ(host.changed.size(), 1u) << "where it was";
    // The area reported has to span the whole stroke, from 120 to 160 on the canvas, or part of
    // the vanished ink would stay on screen.
    EXPECT_LE(host.changed[0].x, 120);
    EXPECT_GE(host.changed[0].x + host.changed[0].w, 160);
    // Serial 0 means the gesture has no stroke any more. The move and release that follow must
    // find nothing to draw into.
    EXPECT_EQ(gesture.Serial(), 0u);
    gesture.Move(Move(200, 40));
    gesture.Release(Up());
    EXPECT_EQ(host.Strokes(), 0u);
    // The withdrawal's own area has not been taken yet, so a count of 1 shows that the later move
    // and release added none.
    EXPECT_EQ(host.TakeChanges(), 1u);

    // A stroke destroyed from outside (cut by an eraser) is forgotten, never drawn into.
    StrokeGesture other(host, PenKindPen);
    other.Press(Press(120, 40));
    // Unlike Withdraw, this leaves the document as it is: the stroke is still counted below, but
    // the gesture no longer adds points to it.
    other.ForgetStroke();
    other.Move(Move(200, 40));
    ASSERT_EQ(host.Strokes(), 1u);
    EXPECT_EQ(host.StrokeAt(0).Points().size(), 1u);
}

TEST(LineGestureTest, FollowsThePointerByItsEndsAndIsKeptWithPointsAllAlong) {
    struct Case {
        const char* what;
        PointerEvent end;  // how it ends: a release (where), or a cancel
        bool cancel;
        // Where the far end must lie: 50 is (200 - 100) / 2, the last move, and 70 is (240 - 100)
        // / 2, the place of the release.
        float lastX;  // slide units
    };
    const Case cases[] = {
        {"released", Up(), false, 50},
        {"released where the button went up", UpAt(240, 20), false, 70},
        {"cancelled", Up(), true, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Host host;
        LineGesture line(host);
        // At 120, 20 on the canvas the line starts at 10, 10 on the slide. All its events share
        // that height, so each point must keep y 10.
        line.Press(Press(120, 20));
        line.Move(Move(160, 20));
        line.Move(Move(200, 20));
        ASSERT_EQ(host.Strokes(), 1u);
        ASSERT_EQ(host.StrokeAt(0).Points().size(), 2u) << "its two ends while dragged";
        // The second move shifted the far end instead of adding a point, so the end stands at 50
        // and the earlier 30 is gone.
        EXPECT_FLOAT_EQ(host.StrokeAt(0).Points()[1].x, 50);
        if (c.cancel)
            line.Cancel();
        else
            line.Release(c.end);
        // The end of the gesture, by release or cancel, turns the two ends into a row of points.
        // The list is therefore read only now.
        const std::vector<InkPoint>& points = host.StrokeAt(0).Points();
        ASSERT_GT(points.size(), 10u);
        EXPECT_FLOAT_EQ(points.front().x, 10);
        EXPECT_NEAR(points.back().x, c.lastX, 1e-3f);
        // Neighbours may be at most kLineSpacing apart; the extra 1e-3 allows for float rounding.
        for (size_t i = 1; i < points.size(); ++i) {
            EXPECT_LE(points[i].x - points[i - 1].x, kLineSpacing + 1e-3f);
            EXPECT_FLOAT_EQ(points[i].y, 10);
        }
        EXPECT_EQ(line.FilledSerial(), 0u) << "drawn as all ink is";
    }
}

TEST(FigureGestureTest, IsMadeAgainAtEveryMoveAndRepaintedAlongWhatMoved) {
    for (const PenKind kind : {PenKindRectangle, PenKindEllipse, PenKindArrow}) {
        for (const bool cancelled : {false, true}) {
            SCOPED_TRACE(std::to_string(kind) + (cancelled ? " cancelled" : " released"));
            Host host;
            FigureGesture figure(host, kind);
            figure.Press(Press(120, 20));
            // While it is dragged the figure gives its own serial as the filled one too. A line
            // gives 0 here, being drawn like other ink.
            EXPECT_EQ(figure.FilledSerial(), figure.Serial()) << "filled by the canvas";
            figure.Move(Move(200, 100));
            // A figure reports its moves as bands through FigureChanged. The press gave none, so
            // the first move makes exactly one.
            ASSERT_EQ(host.bands.size(), 1u);
            EXPECT_EQ(host.bands[0].before, 1u) << "from the dot it started as";
            EXPECT_FLOAT_EQ(host.bands[0].reach, kFilledReach);
            // The expected figure is built from the same two corners: 120, 20 becomes 10, 10 and
            // 200, 100 becomes 50, 50, with a width of 8 / 2 = 4. Comparing with it avoids a fixed
            // point count for each kind.
            const Stroke expected = LiveFigure(kind, {10, 10}, {50, 50}, kColor, 4);
            ASSERT_EQ(host.StrokeAt(0).Points().size(), expected.Points().size());
            figure.Move(Move(200.5f, 100));  // too close: nothing
            EXPECT_EQ(host.bands.size(), 1u);
            // Taken before the ending, because a cancelled figure must keep at least the points it
            // had while dragged.
            const size_t dragged = host.StrokeAt(0).Points().size();
            if (cancelled)
                figure.Cancel();
            else
                figure.Release(UpAt(240, 140));
            // A release at a new place may report more than one band, so the last one is looked
            // at: the repaint of the finished figure, with the reach of ordinary ink and no
            // earlier points to compare with.
            const size_t last = host.bands.size() - 1;
            EXPECT_FLOAT_EQ(host.bands[last].reach, kInkReach) << "drawn as all ink from now";
            EXPECT_EQ(host.bands[last].before, 0u) << "the whole figure";
            // Taking off 2, half the stroke's width of 4, leaves roughly the x of the dragged
            // corner: 50 for a cancel, from 200 on the canvas, and 70 for a release at 240. The
            // tolerance of 2.5 leaves room for each kind's outline.
            const InkRect bounds = host.StrokeAt(0).Bounds();
            // Released where the button went up, or left where it was dragged to.
            EXPECT_NEAR(bounds.x + bounds.w - 2, cancelled ? 50 : 70, 2.5f);
            EXPECT_GE(host.StrokeAt(0).Points().size(), cancelled ? dragged : 4u);
        }
    }
}

// A wobbly circle round (300, 150) of radius 100, canvas pixels.
std::vector<InkPoint> Circle() {
    std::vector<InkPoint> points;
    // A full turn takes 72 steps of five degrees. Running on to 76 carries the stroke 20 degrees
    // past its start, so its ends overlap instead of meeting exactly.
    for (int i = 0; i <= 76; ++i) {
        const double a = i * 2 * 3.14159265358979 / 72;
        // Five waves to the turn swing the radius between 92 and 108, uneven enough to differ from
        // a true ellipse yet still to be recognised as one.
        const double r = 100 + 8 * std::sin(5 * a);
        points.push_back(
            {static_cast<float>(300 + r * std::cos(a)), static_cast<float>(150 + r * std::sin(a))});
    }
    return points;
}

// Leaves the pointer down, so the caller chooses the ending. The clock moves 10 ms before each of
// the 76 moves, and now ends at 5000 + 760 = 5760, the time of the last move, from which the hold
// is counted.
void DrawCircle(Host& host, Gesture& gesture) {
    const std::vector<InkPoint> circle = Circle();
    gesture.Press(Press(circle[0].x, circle[0].y));
    for (size_t i = 1; i < circle.size(); ++i) {
        host.now += 10;
        gesture.Move(Move(circle[i].x, circle[i].y));
    }
}

TEST(SmartPenGestureTest, HeldStillItBecomesItsFigureOnceWhenDueOrAtTheRelease) {
    struct Case {
        const char* what;
        uint64_t held;
        int ending;  // 0: it is due, 1: released, 2: cancelled
        // Only the hold's due time or a release after the full hold makes the figure. A cancel
        // keeps the stroke as drawn, however long the pointer rested.
        bool straightened;
    };
    const Case cases[] = {
        {"due after the hold", SmartPenGesture::kHoldMs, 0, true},
        {"released once held long enough", SmartPenGesture::kHoldMs, 1, true},
        {"released too soon", SmartPenGesture::kHoldMs - 1, 1, false},
        {"cancelled after the hold", SmartPenGesture::kHoldMs, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Host host;
        SmartPenGesture pen(host);
        DrawCircle(host, pen);
        const uint64_t restedAt = host.now;
        ASSERT_TRUE(pen.DueAt());
        EXPECT_EQ(*pen.DueAt(), restedAt + SmartPenGesture::kHoldMs);
        // A tremor is still; a move away starts the hold afresh.
        host.now += 100;
        // About 2.2 px from the resting place. It comes 100 ms later, yet the due time must stay
        // as it was, or an unsteady hand would never finish a hold.
        pen.Move(Move(Circle().back().x + 2, Circle().back().y + 1));
        EXPECT_EQ(*pen.DueAt(), restedAt + SmartPenGesture::kHoldMs);
        // Counted after the tremor, in case that move added a point of its own.
        const size_t drawn = host.StrokeAt(0).Points().size();
        // Measured from the rest and not from the tremor, so kHoldMs - 1 falls exactly one
        // millisecond short.
        host.now = restedAt + c.held;
        // The test stands in for the host's timer here. On the release path nothing calls Due, so
        // the gesture has to compare the time itself.
        if (c.ending == 0)
            pen.Due(host.now);
        else if (c.ending == 1)
            pen.Release(Up());
        else
            pen.Cancel();
        ASSERT_EQ(host.Strokes(), 1u);
        const Stroke& stroke = host.StrokeAt(0);
        // The profile tells the two apart: ink as drawn has Brush, the figure put in its place has
        // Uniform.
        EXPECT_EQ(stroke.Profile(), c.straightened ? StrokeProfile::Uniform : StrokeProfile::Brush);
        EXPECT_EQ(host.finished, c.straightened ? 1 : 0);
        // The press is one change, and putting the figure in the stroke's place is the second.
        EXPECT_EQ(host.historyChanges, c.straightened ? 2 : 1);
        if (c.straightened) {
            // The figure is given back to the recogniser, so the test asks what shape it is
            // without fixing its points.
            const std::optional<RecognisedShape> shape = RecogniseShape(stroke.Points());
            ASSERT_TRUE(shape);
            EXPECT_EQ(shape->kind, ShapeKind::Ellipse);
            EXPECT_EQ(pen.Serial(), 0u) << "the figure is done";
            EXPECT_FALSE(pen.DueAt());
            pen.Move(Move(40, 40));
            EXPECT_EQ(host.StrokeAt(0).Points().size(), stroke.Points().size());
        } else {
            EXPECT_EQ(stroke.Points().size(), drawn);
        }
    }

    // Close to no figure: tried once, then it stays and draws on; moved away, it is
    // tried again once held.
    Host host;
    SmartPenGesture pen(host);
    // A zigzag with long strokes back and forth, which the recogniser must turn down.
    pen.Press(Press(140, 60));
    for (const InkPoint p : {InkPoint{340, 200}, {190, 40}, {360, 220}, {280, 30}, {160, 250}})
        pen.Move(Move(p.x, p.y));
    host.now += SmartPenGesture::kHoldMs;
    pen.Due(host.now);
    EXPECT_EQ(host.StrokeAt(0).Profile(), StrokeProfile::Brush);
    // A failed try clears the due time, so a pointer that goes on resting is not tried over and
    // over.
    EXPECT_FALSE(pen.DueAt());
    // Noted before the move, to show that moving away asks the host for exactly one new schedule.
    const int scheduled = host.dueChanges;
    pen.Move(Move(300, 250));
    EXPECT_EQ(host.dueChanges, scheduled + 1);
    EXPECT_EQ(*pen.DueAt(), host.now + SmartPenGesture::kHoldMs);
    // Withdrawing has to clear the due time along with the stroke, or a timer could still fire for
    // ink that is gone.
    pen.Withdraw();
    EXPECT_EQ(host.Strokes(), 0u);
    EXPECT_FALSE(pen.DueAt());
}

TEST(LaserGestureTest, ItsTrailFollowsThePointerFadesAfterTheReleaseAndIsNeverKept) {
    for (const bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "released");
        Host host;
        LaserGesture laser(host, TouchPointer(1));
        laser.Press(Press(50, 50));
        EXPECT_EQ(host.laser.Count(), 1u);
        EXPECT_TRUE(host.laser.Drawing(TouchPointer(1)));
        ASSERT_EQ(host.TakeChanges(), 1u);
        laser.Move(Move(50.5f, 50));
        EXPECT_EQ(host.TakeChanges(), 0u) << "too close";
        laser.Move(Move(90, 60));
        // The area must reach from the old end at 50 to the new one at 90, so that the whole added
        // piece is painted.
        ASSERT_EQ(host.changed.size(), 1u);
        EXPECT_LE(host.changed[0].x, 50);  // canvas pixels: no mapping
        EXPECT_GE(host.changed[0].x + host.changed[0].w, 90);
        if (cancelled)
            laser.Cancel();
        else
            laser.Release(Up());
        // Ending the trail only stops the drawing. It is still counted below, because it has to
        // stay while it fades.
        EXPECT_FALSE(host.laser.Drawing(TouchPointer(1)));
        EXPECT_EQ(host.laserChanges, 1);
        EXPECT_EQ(host.laser.Count(), 1u) << "fading";
        EXPECT_EQ(host.Strokes(), 0u);
        EXPECT_EQ(host.historyChanges, 0);
        // A value here means another frame is wanted. Without it the fading would stop halfway.
        EXPECT_TRUE(host.laser.NextFrameIn(host.now));
        // A cancel after the release must do nothing, so LaserChanged is still counted once.
        laser.Cancel();
        EXPECT_EQ(host.laserChanges, 1) << "ended once";
    }
}

TEST(EraseGestureTest, ErasesUnderThePointerAndAPalmWithItsOwnSide) {
    Host host;
    EraseGesture tool(host);
    EXPECT_TRUE(tool.Erases());
    tool.Press(Press(10, 20));
    tool.Move(Move(30, 20));
    tool.Release(Up());
    // The press and the move each erase once, and the release adds nothing. Only the first is
    // marked as pressed.
    ASSERT_EQ(host.erased.size(), 2u);
    EXPECT_TRUE(host.erased[0].pressed);
    EXPECT_FALSE(host.erased[1].pressed);
    EXPECT_FLOAT_EQ(host.erased[1].at.x, 30);
    EXPECT_FLOAT_EQ(host.side, 0) << "the tool's eraser";

    // Made with a side of 60, which must be in force by the first erase, although this press gives
    // no size of its own.
    EraseGesture palm(host, 60);
    palm.Press(Press(100, 100));
    EXPECT_FLOAT_EQ(host.erased.back().side, 60);
    PointerEvent grown = Move(120, 100);
    // A contact can grow while it moves. A side given in the event takes the place of the one the
    // gesture was made with.
    grown.eraserSide = 75;
    palm.Move(grown);
    EXPECT_FLOAT_EQ(host.erased.back().side, 75);
    palm.Cancel();
    // Two erases by the tool and two by the palm; the cancel adds none.
    EXPECT_EQ(host.erased.size(), 4u);
    EXPECT_EQ(host.Strokes(), 0u);
}

TEST(HeldGestureTest, DrawsAndChangesNothing) {
    Host host;
    // Made without a host, since it has nothing to change. Any order of calls must be accepted,
    // here a release and a cancel after the withdrawal.
    HeldGesture held;
    held.Press(Press(10, 10));
    held.Move(Move(50, 50));
    held.Withdraw();
    held.Release(Up());
    held.Cancel();
    EXPECT_EQ(host.Strokes(), 0u);
    EXPECT_EQ(held.Serial(), 0u);
    EXPECT_FALSE(held.Erases());
}

// Mode None gives no gesture even for an erasing press. In Pen mode the press's role comes before
// the pen kind, so a laser pen with the Erase role erases. In Eraser mode the kind makes no
// difference.
TEST(MakeGestureTest, TheToolThePenKindAndThePressGiveTheGesture) {
    enum class Made { None, Stroke, Line, Figure, Smart, Laser, Erase, Held };
    struct Case {
        InkMode mode;
        PenKind kind;
        PressRole role;
        Made made;
    };
    const Case cases[] = {
        {InkMode::None, PenKindPen, PressRole::Tool, Made::None},
        {InkMode::None, PenKindPen, PressRole::Erase, Made::None},
        {InkMode::Pen, PenKindPen, PressRole::Tool, Made::Stroke},
        {InkMode::Pen, PenKindHighlighter, PressRole::Tool, Made::Stroke},
        {InkMode::Pen, PenKindLine, PressRole::Tool, Made::Line},
        {InkMode::Pen, PenKindRectangle, PressRole::Tool, Made::Figure},
        {InkMode::Pen, PenKindEllipse, PressRole::Tool, Made::Figure},
        {InkMode::Pen, PenKindArrow, PressRole::Tool, Made::Figure},
        {InkMode::Pen, PenKindSmart, PressRole::Tool, Made::Smart},
        {InkMode::Pen, PenKindLaser, PressRole::Tool, Made::Laser},
        {InkMode::Pen, PenKindLaser, PressRole::Erase, Made::Erase},
        {InkMode::Pen, PenKindPen, PressRole::PalmErase, Made::Erase},
        {InkMode::Pen, PenKindSmart, PressRole::Held, Made::Held},
        {InkMode::Eraser, PenKindLine, PressRole::Tool, Made::Erase},
        {InkMode::Eraser, PenKindPen, PressRole::Erase, Made::Erase},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.mode)) + " " + std::to_string(c.kind) + " " +
                     std::to_string(static_cast<int>(c.role)));
        Host host;
        PointerEvent press = Press(10, 10);
        press.role = c.role;
        const std::unique_ptr<Gesture> g = MakeGesture(host, c.mode, c.kind, press);
        // Stays None when MakeGesture gives null, since a dynamic_cast of null is null. A cast
        // also succeeds for a base class, so Stroke is asked for only after Smart, Line and
        // Figure; asked first, it would claim any gesture derived from it.
        Made made = Made::None;
        if (dynamic_cast<SmartPenGesture*>(g.get()))
            made = Made::Smart;
        else if (dynamic_cast<LineGesture*>(g.get()))
            made = Made::Line;
        else if (dynamic_cast<FigureGesture*>(g.get()))
            made = Made::Figure;
        else if (dynamic_cast<StrokeGesture*>(g.get()))
            made = Made::Stroke;
        else if (dynamic_cast<LaserGesture*>(g.get()))
            made = Made::Laser;
        else if (dynamic_cast<EraseGesture*>(g.get()))
            made = Made::Erase;
        else if (dynamic_cast<HeldGesture*>(g.get()))
            made = Made::Held;
        EXPECT_EQ(made, c.made);
    }
}

}  // namespace
}  // namespace tpt

// The pointers' gestures together, without a window: one per pointer, a press whose
// release never came cancelling the gesture before it, and what the canvas asks of
// them all (who erases, which strokes are drawn or filled, when one is next due).

#include "tool/ink/gestures/PointerGestures.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace tpt {
namespace {

// A gesture that says what it is told to and records what is done to it.
struct Log {
    // Kept outside the gesture, because the tests read the counts after a gesture has been
    // cancelled, released or replaced.
    int cancels = 0;
    int forgotten = 0;
    int remapped = 0;
    int releases = 0;
    std::vector<uint64_t> dueRuns;
};

class TestGesture : public Gesture {
  public:
    // A serial of 0 stands for no stroke, the same answer PointerGestures gives for a pointer that
    // is not pressed.
    struct Traits {
        uint64_t serial = 0;
        uint64_t filled = 0;
        bool erases = false;
        std::optional<uint64_t> due;
    };
    // The log is held by reference and must outlive the gesture. The traits are a copy, which
    // ForgetStroke and Due change without touching the caller's.
    TestGesture(Log& log, Traits traits) : log(log), traits(traits) {}

    void Press(const PointerEvent&) override {}
    void Move(const PointerEvent&) override {}
    void Release(const PointerEvent&) override { ++log.releases; }
    void Cancel() override { ++log.cancels; }
    uint64_t Serial() const noexcept override { return traits.serial; }
    void ForgetStroke() noexcept override {
        ++log.forgotten;
        // Without this the gesture would go on claiming its stroke, and Drawing(11) would stay
        // true after ForgetStrokes.
        traits.serial = 0;
    }
    uint64_t FilledSerial() const noexcept override { return traits.filled; }
    bool Erases() const noexcept override { return traits.erases; }
    void MappingChanged() noexcept override { ++log.remapped; }
    std::optional<uint64_t> DueAt() const override { return traits.due; }
    void Due(uint64_t now) override {
        log.dueRuns.push_back(now);
        // One run per due time. Left set, the pen's 400 would stay the next one due and run again
        // at 900.
        traits.due.reset();
    }

  private:
    Log& log;
    Traits traits;
};

constexpr PointerKey kFinger = TouchPointer(7);
constexpr PointerKey kPen = PenPointer(3);

class PointerGesturesTest : public ::testing::Test {
  protected:
    // Gives the gesture away and returns a reference that Find can be compared with. All gestures
    // of a test write to one log, so its counts are sums over the pointers.
    Gesture& Put(PointerKey key, uint64_t serial = 0, uint64_t filled = 0, bool erases = false,
                 std::optional<uint64_t> due = std::nullopt) {
        TestGesture::Traits traits;
        traits.serial = serial;
        traits.filled = filled;
        traits.erases = erases;
        traits.due = due;
        return gestures.Put(key, std::make_unique<TestGesture>(log, traits));
    }
    // Declared before the gestures so that it is destroyed after them; each gesture holds a
    // reference to it.
    Log log;
    PointerGestures gestures;
};

TEST_F(PointerGesturesTest, OneGesturePerPointerAPressWithoutReleaseCancelsTheOneBefore) {
    EXPECT_TRUE(gestures.Empty());
    Gesture& first = Put(kFinger, 5);
    EXPECT_TRUE(gestures.Has(kFinger));
    EXPECT_EQ(gestures.Find(kFinger), &first);
    EXPECT_EQ(gestures.Find(kPen), nullptr);
    EXPECT_EQ(log.cancels, 0);

    Gesture& second = Put(kFinger, 6);
    EXPECT_EQ(log.cancels, 1) << "its release never came";
    EXPECT_EQ(gestures.Find(kFinger), &second);
    EXPECT_EQ(gestures.Serial(kFinger), 6u);

    // Ownership passes to the caller and the pointer counts as not pressed from then on. A second
    // Take gives null.
    std::unique_ptr<Gesture> taken = gestures.Take(kFinger);
    EXPECT_EQ(taken.get(), &second);
    EXPECT_FALSE(gestures.Has(kFinger));
    EXPECT_TRUE(gestures.Empty());
    EXPECT_EQ(gestures.Take(kFinger), nullptr);
    EXPECT_EQ(log.cancels, 1) << "a gesture taken is not cancelled";
}

TEST_F(PointerGesturesTest, CancelAllCancelsEachAndForgetsThem) {
    EXPECT_FALSE(gestures.CancelAll()) << "none was there";
    Put(kFinger);
    Put(kPen);
    Put(kMousePointer);
    // The return value tells whether there was anything to cancel, which is why the call on the
    // empty set above gives false.
    EXPECT_TRUE(gestures.CancelAll());
    EXPECT_EQ(log.cancels, 3);
    EXPECT_TRUE(gestures.Empty());
    EXPECT_FALSE(gestures.Has(kPen));
}

TEST_F(PointerGesturesTest, WhoErasesAndWhatIsDrawnOrFilled) {
    Put(kFinger, 11);
    // A filled figure has its serial in both places: it counts as being drawn and is listed by
    // Filled.
    Put(kMousePointer, 12, 12);
    EXPECT_FALSE(gestures.AnyErases());
    Put(kPen, 0, 0, true);

    EXPECT_TRUE(gestures.Erases(kPen));
    EXPECT_FALSE(gestures.Erases(kFinger));
    EXPECT_FALSE(gestures.Erases(TouchPointer(99))) << "not pressed";
    EXPECT_TRUE(gestures.AnyErases());
    EXPECT_EQ(gestures.Serial(kFinger), 11u);
    EXPECT_EQ(gestures.Serial(TouchPointer(99)), 0u);
    EXPECT_TRUE(gestures.Drawing(11));
    EXPECT_TRUE(gestures.Drawing(12));
    EXPECT_FALSE(gestures.Drawing(13));
    EXPECT_EQ(gestures.Filled(), (std::vector<uint64_t>{12}));

    gestures.ForgetStrokes();
    // Three and not two: the erasing pen is told as well, though it has no stroke.
    EXPECT_EQ(log.forgotten, 3);
    EXPECT_FALSE(gestures.Drawing(11));
    gestures.MappingChanged();
    EXPECT_EQ(log.remapped, 3);

    gestures.Take(kPen);
    EXPECT_FALSE(gestures.AnyErases());
}

TEST_F(PointerGesturesTest, AReleaseSaysWhenTheErasersDragIsOverAndAllAreUp) {
    struct Down {
        PointerKey key;
        bool erases;
        uint64_t filled;
    };
    struct Case {
        const char* what;
        std::vector<Down> down;
        PointerKey released;
        // With the eraser tool a release ends the drag even when its pointer was never pressed.
        // Otherwise the drag ends only when an erasing pointer lifts and no other one erases.
        bool eraserTool;
        // The values stand for wasDown, dragEnds, allUp and noneFilled. allUp means that this
        // release lifted the last pointer, so it is false for a pointer never pressed even when
        // none is down.
        PointerGestures::Released expected;
    };
    const Case cases[] = {
        {"the eraser tool's last pointer",
         {{kFinger, true, 0}},
         kFinger,
         true,
         {true, true, true, true}},
        {"one of two erasers",
         {{kFinger, true, 0}, {kPen, true, 0}},
         kFinger,
         false,
         {true, false, false, true}},
        {"the last eraser, a pointer still drawing",
         {{kFinger, false, 0}, {kPen, true, 0}},
         kPen,
         false,
         {true, true, false, true}},
        {"a drawing pointer, a figure still dragged",
         {{kFinger, false, 0}, {kPen, false, 9}},
         kFinger,
         false,
         {true, false, false, false}},
        {"the last figure", {{kPen, false, 9}}, kPen, false, {true, false, true, true}},
        {"a pointer never pressed, the eraser tool", {}, kFinger, true, {false, true, false, true}},
        {"a pointer never pressed",
         {{kPen, false, 0}},
         kFinger,
         false,
         {false, false, false, true}},
    };
    for (const Case& c : cases) {
        // A log and a set of gestures for each case, hiding none of the fixture's by name, so a
        // release counted in one case cannot show in the next.
        Log caseLog;
        PointerGestures all;
        for (const Down& d : c.down) {
            TestGesture::Traits traits;
            traits.erases = d.erases;
            traits.filled = d.filled;
            all.Put(d.key, std::make_unique<TestGesture>(caseLog, traits));
        }
        PointerEvent release;
        release.type = PointerEventType::Release;
        release.key = c.released;
        // The gesture must have left the set before the answers are worked out: for the last
        // figure, allUp and noneFilled are both true although it was filled until this call.
        const PointerGestures::Released r = all.Release(release, c.eraserTool);
        EXPECT_EQ(r.wasDown, c.expected.wasDown) << c.what;
        EXPECT_EQ(r.dragEnds, c.expected.dragEnds) << c.what;
        EXPECT_EQ(r.allUp, c.expected.allUp) << c.what;
        EXPECT_EQ(r.noneFilled, c.expected.noneFilled) << c.what;
        // A release reaches a gesture only if its pointer was down; otherwise none of the others
        // may be told of it.
        EXPECT_EQ(caseLog.releases, c.expected.wasDown ? 1 : 0) << c.what;
        EXPECT_FALSE(all.Has(c.released)) << c.what;
    }
}

TEST_F(PointerGesturesTest, TheFirstDueIsNextAndOnlyThoseDueRun) {
    EXPECT_EQ(gestures.NextDue(), std::nullopt);
    Put(kFinger, 0, 0, false, 900);
    Put(kPen, 0, 0, false, 400);
    // Has no due time and must not count as due at 0, or it would come before the pen's 400.
    Put(kMousePointer);
    EXPECT_EQ(gestures.NextDue(), std::optional<uint64_t>(400));

    gestures.RunDue(399);
    EXPECT_TRUE(log.dueRuns.empty()) << "none is due yet";
    gestures.RunDue(500);
    // Due receives the time of the call, 500, and not the 400 it was set for. The finger's 900 is
    // left waiting.
    EXPECT_EQ(log.dueRuns, (std::vector<uint64_t>{500}));
    EXPECT_EQ(gestures.NextDue(), std::optional<uint64_t>(900));
    // Exactly the due time is enough; 399 against 400 above was one too early.
    gestures.RunDue(900);
    EXPECT_EQ(log.dueRuns, (std::vector<uint64_t>{500, 900}));
    EXPECT_EQ(gestures.NextDue(), std::nullopt);
}

}  // namespace
}  // namespace tpt

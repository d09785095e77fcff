// The canvas's input without a window: recorded message sequences (mouse messages,
// WM_TOUCH frames, pen and touch pointer records) and the pointer events they give.
// Wine delivers no pen, no pointer messages and no WM_TOUCH; the records are shaped as
// the system fills them.

#include "tool/ink/CanvasInput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tpt {
namespace {

// The canvas window's top-left corner on the screen, and its size.
constexpr int kLeft = 100, kTop = 50, kWidth = 400, kHeight = 300;
// Fed into positions, pressures and contact sizes by the table's last case, where a press or move
// carrying one must give no event.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Prints two decimals, then strips what carries nothing, so the expected texts stay short: 10
// becomes "10.00", then "10.", then "10"; 0.5 becomes "0.5".
std::string Number(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(v));
    std::string s = text;
    // Stops at the decimal point at the latest, since two decimals are printed for a finite value:
    // the zeros of 100 itself are not eaten.
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    return s;
}

// The mouse is one fixed key and is compared whole; of the other keys, whatever is not touch is
// written as a pen, with its id.
std::string Name(PointerKey key) {
    if (key == kMousePointer)
        return "mouse";
    return (key.kind == kTouchPointerKind ? "touch" : "pen") + std::to_string(key.id);
}

std::string At(InkPoint p) {
    return Number(p.x) + "," + Number(p.y);
}

// Records the events as text and answers as a canvas would: a pointer is down from its
// press to its release, each press draws a step of the history.
class Recorder : public PointerSink {
  public:
    // Turns one event into one piece of text and updates the state the input asks back through
    // IsDown, AnyDown and HistoryMark. Optional parts are written only when set, so an expected
    // text also proves that they were absent.
    void OnPointerEvent(const PointerEvent& e) override {
        std::string line;
        switch (e.type) {
            case PointerEventType::Press:
                line = "press " + Name(e.key) + " " + At(e.at);
                // A pressure of 0 leaves no text: the barrel button case presses with 0 and
                // expects "press pen2 40,10 erase" without a p.
                if (e.pressure > 0)
                    line += " p" + Number(e.pressure);
                // An ordinary drawing press gets no suffix; the other roles name themselves, and a
                // palm adds the side of its eraser square.
                if (e.role == PressRole::Erase)
                    line += " erase";
                else if (e.role == PressRole::PalmErase)
                    line += " palm" + Number(e.eraserSide);
                else if (e.role == PressRole::Held)
                    line += " held";
                down.insert(e.key);
                // Raised for each press and never lowered, not even by a withdrawal. A tap must
                // carry the mark from before its first finger: two presses bring it to 2, yet the
                // tap case expects mark0.
                ++mark;
                break;
            case PointerEventType::Move:
                line = "move " + Name(e.key) + " " + At(e.at);
                if (e.pressure > 0)
                    line += " p" + Number(e.pressure);
                if (e.eraserSide > 0)
                    line += " side" + Number(e.eraserSide);
                break;
            case PointerEventType::Release:
                line = "up " + Name(e.key);
                // A mouse release carries its position ("up mouse at 30,12"); touch and pen
                // releases in these tests carry none.
                if (e.positioned)
                    line += " at " + At(e.at);
                // Set when the input itself concluded that the contact ended, such as a button
                // found up on a later move or a finger missing from the frames.
                if (e.lost)
                    line += " lost";
                // Erasing a key that is not in the set does nothing, so a release for a pointer
                // that was never pressed is harmless here.
                down.erase(e.key);
                break;
            case PointerEventType::Withdraw:
                // The key stays in down: only its ink is taken back, and the contact itself lasts
                // until a release.
                line = "withdraw " + Name(e.key);
                break;
            case PointerEventType::Hover:
                line = "hover " + At(e.at);
                break;
            case PointerEventType::Tap:
                line = "tap mark" + std::to_string(e.mark);
                break;
        }
        if (!events.empty())
            events += " | ";
        events += line;
    }
    bool IsDown(PointerKey key) const override { return down.count(key) != 0; }
    bool AnyDown() const override { return !down.empty(); }
    uint64_t HistoryMark() const override { return mark; }
    // The threshold is an area, 2500 square pixels. The palms of 60 x 60 (3600) are above it and
    // the fingers of 10 x 10 (100) below. The sleeve of 200 x 20 (4000) is above it too but must
    // be held, not erase, so its shape counts as well.
    float PalmThreshold() override { return 50.0f * 50.0f; }
    void ContactDone() override {}
    // Counted so that a test can check that one message ends once, however many events it gave.
    void MessageDone() override { ++messages; }

    std::string events;
    std::set<PointerKey> down;
    uint64_t mark = 0;
    int messages = 0;
};

// One finger in a WM_TOUCH frame, in canvas pixels; Touch adds the window's corner and the scale
// of the system's units.
struct Contact {
    DWORD id;
    DWORD flags;
    float x, y;            // canvas pixels
    float cx = 0, cy = 0;  // the contact's extent, pixels; 0: not reported
};

// Takes canvas pixels and gives a record in screen coordinates, so the expected texts hold only if
// the input subtracts the window's corner again: 10,10 goes in as 110,60. The id is 2 throughout,
// hence "pen2".
PointerSample PenSample(PointerAction action, float x, float y, float pressure = 0,
                        bool eraser = false, bool barrel = false) {
    PointerSample s;
    s.id = 2;
    s.source = PointerSource::Pen;
    s.action = action;
    s.x = static_cast<float>(kLeft) + x;  // screen coordinates
    s.y = static_cast<float>(kTop) + y;
    s.pressure = pressure;
    s.eraser = eraser;
    s.barrel = barrel;
    return s;
}

// Built on PenSample for its screen offset; id and source are then replaced and the pressure stays
// 0. Contact sizes of 0 mean that none was reported.
PointerSample TouchSample(uint32_t id, PointerAction action, float x, float y, float cx = 0,
                          float cy = 0) {
    PointerSample s = PenSample(action, x, y);
    s.id = id;
    s.source = PointerSource::Touch;
    s.contactWidth = cx;
    s.contactHeight = cy;
    return s;
}

// The sink is declared before the input because the input is constructed with a reference to it.
// That reference points into this very object, so steps take a Rig by reference and never a copy.
struct Rig {
    Recorder sink;
    CanvasInput input{sink};
    InputFrame frame;

    Rig(InkMode mode, bool palmEraser) {
        // The clock is the test's own: it moves only through Wait, so timing rules are checked
        // without sleeping.
        frame.now = 1000000;
        frame.mode = mode;
        frame.palmEraser = palmEraser;
        // Inclusive corners, 100,50 to 499,349: the last pixel belongs to the window, hence the
        // minus one. The physical rectangle is left at its default here; only the scaled display
        // test fills it.
        frame.logical = {kLeft, kTop, kLeft + kWidth - 1, kTop + kHeight - 1};
    }
};

using Step = std::function<void(Rig&)>;

// Mouse positions are passed as canvas pixels without the window's corner, unlike touch and pen.
// The values are captured by copy because a step runs long after this function has returned.
Step MouseDown(float x, float y, uintptr_t extra = 0) {
    return [=](Rig& r) { r.input.MouseDown({x, y}, extra, r.frame.now); };
}
// held says whether the button is still down according to the message; false after a press is how
// a case plays a release the canvas never saw.
Step MouseMove(float x, float y, bool held = true, uintptr_t extra = 0) {
    return [=](Rig& r) { r.input.MouseMove({x, y}, held, extra, r.frame); };
}
Step MouseUp(float x, float y) {
    return [=](Rig& r) { r.input.MouseUp({x, y}); };
}
Step Wait(uint64_t ms) {
    return [=](Rig& r) { r.frame.now += ms; };
}
// One WM_TOUCH frame; positions in hundredths of a screen pixel, as the system gives them.
Step Touch(std::vector<Contact> contacts) {
    // All contacts of one call go in as a single frame, which matters for two fingers landing or
    // lifting together; separate Touch steps are separate frames.
    return [=](Rig& r) {
        std::vector<TOUCHINPUT> inputs;
        for (const Contact& c : contacts) {
            TOUCHINPUT input{};
            // Canvas x 10 becomes (100 + 10) * 100 = 11000. Rounding keeps a float just under a
            // whole number from losing a unit.
            input.x = std::lround((static_cast<float>(kLeft) + c.x) * 100);
            input.y = std::lround((static_cast<float>(kTop) + c.y) * 100);
            input.dwID = c.id;
            input.dwFlags = c.flags;
            // The mask bit declares the extent fields valid, so without a size it stays clear and
            // the contact counts as one of unknown extent.
            if (c.cx > 0) {
                input.dwMask = TOUCHINPUTMASKF_CONTACTAREA;
                input.cxContact = static_cast<DWORD>(std::lround(c.cx * 100));
                input.cyContact = static_cast<DWORD>(std::lround(c.cy * 100));
            }
            inputs.push_back(input);
        }
        r.input.TouchInputs(inputs, r.frame);
    };
}
// Several samples in one step arrive in one call, oldest first, as the coalesced history of one
// message would.
Step Samples(std::vector<PointerSample> samples) {
    return [=](Rig& r) { r.input.PointerSamples(samples, r.frame); };
}

constexpr DWORD kDown = TOUCHEVENTF_DOWN, kMove = TOUCHEVENTF_MOVE, kUp = TOUCHEVENTF_UP;
// The extra value of a mouse message in the pen echo case: a press with it is read while no pen
// record has come, and dropped afterwards, while a press with 0 is still read.
constexpr uintptr_t kFromPen = 0xFF515700;

TEST(CanvasInputTest, RecordedSequencesGiveTheirPointerEvents) {
    // events is the whole expected text, in order, so an extra event fails a case just as a
    // missing one does.
    struct Case {
        const char* what;
        InkMode mode;
        bool palmEraser;
        std::vector<Step> steps;
        const char* events;
    };
    using A = PointerAction;
    // Times matter in several cases. The missing finger is last seen at 0 ms; the frame at 500 ms
    // leaves it down, and the one at 1100 ms lifts it before moving the other. Two fingers lifted
    // after 100 ms are a tap; those that move 50 px after 300 ms are not. In the last case bad
    // presses give nothing and bad moves are skipped, but a release with NaN positions still
    // releases, or the pen would stay down for good.
    const Case cases[] = {
        {"a mouse drag",
         InkMode::Pen,
         true,
         {MouseDown(10, 10), MouseMove(20, 10), MouseUp(30, 12)},
         "press mouse 10,10 | move mouse 20,10 | up mouse at 30,12"},
        {"a button released where the canvas could not see it",
         InkMode::Pen,
         true,
         {MouseDown(10, 10), MouseMove(20, 10, false), MouseMove(30, 10, false)},
         "press mouse 10,10 | up mouse lost | move mouse 20,10 | move mouse 30,10"},
        {"the eraser's outline follows the mouse while nothing is down",
         InkMode::Eraser,
         true,
         {MouseMove(40, 40, false), MouseDown(40, 40), MouseMove(50, 40), MouseUp(50, 40),
          MouseMove(60, 40, false)},
         "hover 40,40 | press mouse 40,40 | move mouse 50,40 | up mouse at 50,40 | hover 60,40"},
        {"the mouse a finger made is not read again, later mouse input is",
         InkMode::Pen,
         true,
         {Touch({{1, kDown, 10, 10}}), MouseDown(10, 10), MouseMove(12, 10), Wait(100),
          Touch({{1, kUp, 10, 10}}), Wait(PointerTracker::kTouchMouseWindowMs), MouseDown(50, 50)},
         "press touch1 10,10 | up touch1 | press mouse 50,50"},
        {"a pen's mouse echo is dropped once its pointer messages came, a mouse's is not",
         InkMode::Pen,
         true,
         {MouseDown(5, 5, kFromPen), MouseUp(5, 5), Samples({PenSample(A::Down, 10, 10, 0.5f)}),
          Samples({PenSample(A::Up, 10, 10)}), MouseDown(10, 10, kFromPen), MouseDown(20, 20)},
         "press mouse 5,5 | up mouse at 5,5 | press pen2 10,10 p0.5 | up pen2 | press mouse 20,20"},
        {"a pen's pressure, its eraser end and its barrel button; hovering is nothing",
         InkMode::Pen,
         true,
         {Samples({PenSample(A::Hover, 5, 5), PenSample(A::Down, 10, 10, 0.5f),
                   PenSample(A::Move, 20, 10, 0.25f), PenSample(A::Up, 20, 10)}),
          Samples({PenSample(A::Down, 30, 10, 0.5f, true), PenSample(A::Up, 30, 10)}),
          Samples({PenSample(A::Down, 40, 10, 0, false, true), PenSample(A::Cancel, 40, 10)})},
         "press pen2 10,10 p0.5 | move pen2 20,10 p0.25 | up pen2 | press pen2 30,10 p0.5 erase | "
         "up pen2 | press pen2 40,10 erase | up pen2"},
        {"two fingers are two pointers",
         InkMode::Pen,
         true,
         {Touch({{1, kDown, 10, 10}, {2, kDown, 200, 10}}), Wait(300),
          Touch({{1, kMove, 60, 10}, {2, kMove, 250, 10}}), Touch({{1, kUp, 60, 10}}),
          Touch({{2, kUp, 250, 10}})},
         "press touch1 10,10 | press touch2 200,10 | move touch1 60,10 | move touch2 250,10 | "
         "up touch1 | up touch2"},
        {"a contact missing from the frames for a second is lifted",
         InkMode::Pen,
         true,
         {Touch({{1, kDown, 10, 10}, {2, kDown, 200, 10}}), Wait(500), Touch({{2, kMove, 210, 10}}),
          Wait(600), Touch({{2, kMove, 220, 10}})},
         "press touch1 10,10 | press touch2 200,10 | move touch2 210,10 | up touch1 lost | "
         "move touch2 220,10"},
        {"a tap with two fingers",
         InkMode::Pen,
         true,
         {Touch({{1, kDown, 10, 10}, {2, kDown, 60, 10}}), Wait(100),
          Touch({{1, kUp, 10, 10}, {2, kUp, 60, 10}})},
         "press touch1 10,10 | press touch2 60,10 | up touch1 | up touch2 | tap mark0"},
        {"with the pointer tool a tap is no undo",
         InkMode::None,
         true,
         {Touch({{1, kDown, 10, 10}, {2, kDown, 60, 10}}), Wait(100),
          Touch({{1, kUp, 10, 10}, {2, kUp, 60, 10}})},
         "press touch1 10,10 | press touch2 60,10 | up touch1 | up touch2"},
        {"a palm erases as large as it is, the rest of its hand draws nothing",
         InkMode::Pen,
         true,
         {Touch({{1, kDown, 100, 100, 60, 60}}), Touch({{2, kDown, 150, 100, 10, 10}}),
          Touch({{1, kMove, 120, 100, 70, 70}, {2, kMove, 160, 100, 10, 10}})},
         "press touch1 100,100 palm60 | press touch2 150,100 held | move touch1 120,100 side70"},
        {"a finger that grows into a palm takes back what it drew, and so do its neighbours",
         InkMode::Pen,
         true,
         {Touch({{1, kDown, 100, 100, 10, 10}, {2, kDown, 130, 100, 10, 10}}), Wait(50),
          Touch({{1, kMove, 110, 100, 60, 60}})},
         "press touch1 100,100 | press touch2 130,100 | withdraw touch2 | withdraw touch1 | "
         "press touch1 110,100 palm60"},
        {"a sleeve's edge draws nothing; one found on a move takes its ink back",
         InkMode::Pen,
         true,
         {Touch({{1, kDown, 100, 100, 200, 20}}), Touch({{2, kDown, 300, 250, 10, 10}}), Wait(50),
          Touch({{2, kMove, 300, 240, 20, 200}})},
         "press touch1 100,100 held | press touch2 300,250 | withdraw touch2"},
        {"with the palm rule off a palm is a contact like any other",
         InkMode::Pen,
         false,
         {Touch({{1, kDown, 100, 100, 60, 60}}), Touch({{1, kMove, 110, 100, 60, 60}})},
         "press touch1 100,100 | move touch1 110,100"},
        {"a touch the system took back is released",
         InkMode::Pen,
         true,
         {Samples({TouchSample(7, A::Down, 10, 10)}), Samples({TouchSample(7, A::Cancel, 0, 0)})},
         "press touch7 10,10 | up touch7"},
        {"positions, pressures and contacts that are no device's never come through",
         InkMode::Pen,
         true,
         {Samples({PenSample(A::Down, kNaN, 10)}), Samples({PenSample(A::Down, 10, kInf)}),
          Samples({PenSample(A::Down, 1.0e9f, 10)}), Samples({PenSample(A::Down, 10, 10, 2.0f)}),
          Samples({PenSample(A::Down, 10, 10, kNaN)}), Samples({PenSample(A::Down, 10, 10, -0.5f)}),
          Samples({TouchSample(3, A::Down, 10, 10, kInf, 10)}),
          Samples({TouchSample(3, A::Down, 10, 10, 1.0e7f, 1.0e7f)}),
          Samples({TouchSample(3, A::Down, 10, 10, -5, 10)}),
          Samples({PenSample(A::Down, 10, 10, 0.5f), PenSample(A::Move, kNaN, kNaN, 0.5f),
                   PenSample(A::Move, 20, 10, kInf), PenSample(A::Move, -3.0e38f, 10, 0.5f),
                   PenSample(A::Move, 30, 10, 0.5f), PenSample(A::Up, kNaN, kNaN)})},
         "press pen2 10,10 p0.5 | move pen2 30,10 p0.5 | up pen2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new Rig for each case, so no pointer, clock or history mark carries over from the one
        // before.
        Rig rig(c.mode, c.palmEraser);
        for (const Step& step : c.steps)
            step(rig);
        EXPECT_EQ(rig.sink.events, c.events);
    }
}

// Contact sizes must be scaled along with positions. Physical 200 to 998 spans 798 pixels over the
// program's 399, a factor of 2: x is 100 physical pixels into the window and gives 50, y is 60 and
// gives 30, and the extent of 120 gives 60. An unscaled extent would still be a palm, but would
// read palm120.
TEST(CanvasInputTest, OnAScaledDisplayTouchPositionsAndContactsShrinkAlike) {
    Rig rig(InkMode::Pen, true);
    // Twice as many physical pixels as the program's: the window's corners at 200,100
    // and 998,698 on the screen's pixels.
    rig.frame.physical = {2 * kLeft, 2 * kTop, 2 * (kLeft + kWidth - 1), 2 * (kTop + kHeight - 1)};
    TOUCHINPUT palm{};
    palm.dwID = 1;
    palm.dwFlags = TOUCHEVENTF_DOWN;
    palm.x = (2 * kLeft + 100) * 100;  // 50 program pixels into the window
    palm.y = (2 * kTop + 60) * 100;
    palm.dwMask = TOUCHINPUTMASKF_CONTACTAREA;
    palm.cxContact = palm.cyContact = 120 * 100;  // 60 program pixels
    rig.input.TouchInputs({&palm, 1}, rig.frame);
    EXPECT_EQ(rig.sink.events, "press touch1 50,30 palm60");
    EXPECT_EQ(rig.sink.messages, 1);
}

// The pointer records of the messages as GetPointerType and GetPointerPenInfo(History)
// give them, for a PointerApi of the test's own.
std::map<UINT32, POINTER_INPUT_TYPE> g_types;
std::vector<POINTER_PEN_INFO> g_history;  // newest first

// An id that is not in the table fails, which is how the test plays a pointer the system does not
// know.
BOOL WINAPI FakeType(UINT32 id, POINTER_INPUT_TYPE* type) {
    auto it = g_types.find(id);
    if (it == g_types.end())
        return FALSE;
    *type = it->second;
    return TRUE;
}
// Ignores the id and gives the newest record, the front of the history.
BOOL WINAPI FakePenInfo(UINT32, POINTER_PEN_INFO* info) {
    if (g_history.empty())
        return FALSE;
    *info = g_history.front();
    return TRUE;
}
// count goes in as the room in infos and comes out as the number written; the minimum keeps the
// copy inside the caller's buffer.
BOOL WINAPI FakePenHistory(UINT32, UINT32* count, POINTER_PEN_INFO* infos) {
    const UINT32 n = std::min<UINT32>(*count, static_cast<UINT32>(g_history.size()));
    for (UINT32 i = 0; i < n; ++i)
        infos[i] = g_history[i];
    *count = n;
    return TRUE;
}

// The position is in screen pixels and pressure runs to 1024, so 512 is expected as 0.5 and 256 as
// 0.25. history must match the number of records put in g_history for that message, as it tells
// the reader how many to fetch.
POINTER_PEN_INFO PenRecord(POINTER_FLAGS flags, UINT32 pressure, LONG x, LONG y, UINT32 history) {
    POINTER_PEN_INFO pen{};
    pen.pointerInfo.pointerType = PT_PEN;
    pen.pointerInfo.pointerId = 2;
    pen.pointerInfo.pointerFlags = flags;
    pen.pointerInfo.ptPixelLocation = {x, y};
    pen.pointerInfo.historyCount = history;
    pen.penMask = PEN_MASK_PRESSURE;
    pen.pressure = pressure;
    return pen;
}

TEST(CanvasInputTest, PointerMessagesAreReadWithTheirHistoryOrLeftToTheSystem) {
    PointerApi api;
    api.getPointerType = FakeType;
    api.getPointerPenInfo = FakePenInfo;
    api.getPointerPenInfoHistory = FakePenHistory;
    g_types = {{2, PT_PEN}, {3, PT_MOUSE}, {4, PT_TOUCH}};
    constexpr POINTER_FLAGS kPenDown =
        POINTER_FLAG_INRANGE | POINTER_FLAG_INCONTACT | POINTER_FLAG_DOWN | POINTER_FLAG_PRIMARY;
    // Contact with UPDATE instead of DOWN: the pen is already on the surface, so each record must
    // become a move and not another press.
    constexpr POINTER_FLAGS kPenDrag =
        POINTER_FLAG_INRANGE | POINTER_FLAG_INCONTACT | POINTER_FLAG_UPDATE | POINTER_FLAG_PRIMARY;

    Rig rig(InkMode::Pen, true);
    g_history = {PenRecord(kPenDown, 512, kLeft + 10, kTop + 10, 1)};
    EXPECT_TRUE(rig.input.PointerMessage(2, api, rig.frame));
    // A fast stroke: three coalesced samples in one message, newest first.
    g_history = {PenRecord(kPenDrag, 256, kLeft + 40, kTop + 10, 3),
                 PenRecord(kPenDrag, 256, kLeft + 30, kTop + 10, 3),
                 PenRecord(kPenDrag, 256, kLeft + 20, kTop + 10, 3)};
    EXPECT_TRUE(rig.input.PointerMessage(2, api, rig.frame));
    // The records lie newest first at 40, 30, 20 and must come out as 20, 30, 40, or the stroke
    // would run backwards.
    EXPECT_EQ(rig.sink.events,
              "press pen2 10,10 p0.5 | move pen2 20,10 p0.25 | move pen2 30,10 p0.25 | "
              "move pen2 40,10 p0.25");
    // Four events but two messages: coalesced samples share one end of message.
    EXPECT_EQ(rig.sink.messages, 2);

    const std::string before = rig.sink.events;
    // False means that the message was not consumed and is left to the system's own handling; none
    // of these refusals may give an event, which the comparison with before checks.
    EXPECT_FALSE(rig.input.PointerMessage(3, api, rig.frame))
        << "a mouse: its mouse messages follow";
    EXPECT_FALSE(rig.input.PointerMessage(4, api, rig.frame)) << "touch records cannot be read";
    EXPECT_FALSE(rig.input.PointerMessage(9, api, rig.frame)) << "no such pointer";
    rig.frame.mode = InkMode::None;
    EXPECT_FALSE(rig.input.PointerMessage(2, api, rig.frame)) << "the pointer tool";
    EXPECT_FALSE(rig.input.PointerMessage(2, PointerApi{}, rig.frame)) << "no pointer API";
    EXPECT_EQ(rig.sink.events, before);

    // Another window took the pointer: whatever it was, it is released.
    rig.input.PointerCaptureLost(2);
    // A lost capture names only an id, not its kind, so both the pen and the touch pointer 2 are
    // released, although touch2 was never pressed. A sink must therefore accept a release for a
    // key that is not down.
    EXPECT_EQ(rig.sink.events, before + " | up pen2 | up touch2");
    EXPECT_FALSE(rig.sink.AnyDown());
    // The fakes read globals, so they are emptied to leave nothing for a later test in the same
    // process.
    g_types.clear();
    g_history.clear();
}

}  // namespace
}  // namespace tpt

// The decoding of the system's pointer records. Wine delivers no pen, no pointer
// messages and no WM_TOUCH, so these run on records shaped as the system fills them,
// taken from a pen panel and an infrared classroom frame.

#include "tool/ink/PointerInput.h"

#include <gtest/gtest.h>

#include <vector>

namespace tpt {
namespace {

// Records filled in by hand go through the decoders, and the PointerSample that comes back is
// compared field by field with a table row. Info fills the header that pen and touch records
// share; Pen and Touch wrap it and add their own fields, and the flag constants stand for the
// stages of a stroke. TOUCHINPUT records are built inside their own test, because they carry other
// flags and units. The history test feeds whole batches to check their order. The last test needs
// no record: it sorts mouse messages by their extra info, then decides which of them repeat input
// already read.
POINTER_INFO Info(POINTER_INPUT_TYPE type, UINT32 id, POINTER_FLAGS flags, LONG x, LONG y) {
    POINTER_INFO info{};
    info.pointerType = type;
    info.pointerId = id;
    info.pointerFlags = flags;
    info.ptPixelLocation = {x, y};
    // Stays 1 even for the entries of a batch, so the history decoders have to go by the length of
    // the vector they are given, not by this field.
    info.historyCount = 1;
    return info;
}

constexpr POINTER_FLAGS kDown = POINTER_FLAG_NEW | POINTER_FLAG_INRANGE | POINTER_FLAG_INCONTACT |
                                POINTER_FLAG_FIRSTBUTTON | POINTER_FLAG_PRIMARY |
                                POINTER_FLAG_CONFIDENCE | POINTER_FLAG_DOWN;
// Differs from kHover by INCONTACT and FIRSTBUTTON alone. Both carry UPDATE, so UPDATE by itself
// can't tell a Move from a Hover.
constexpr POINTER_FLAGS kDrag = POINTER_FLAG_INRANGE | POINTER_FLAG_INCONTACT |
                                POINTER_FLAG_FIRSTBUTTON | POINTER_FLAG_PRIMARY |
                                POINTER_FLAG_UPDATE;
constexpr POINTER_FLAGS kHover = POINTER_FLAG_INRANGE | POINTER_FLAG_PRIMARY | POINTER_FLAG_UPDATE;
// Contact is already gone while the pen is still in range, just as when hovering; the UP flag is
// what makes this an Up and not a Hover.
constexpr POINTER_FLAGS kLift = POINTER_FLAG_INRANGE | POINTER_FLAG_PRIMARY | POINTER_FLAG_UP;

// The id is fixed at 2, which the pen test expects back. Pressure is stored whatever the mask
// says, so a row can hold a value that the mask declares invalid.
POINTER_PEN_INFO Pen(POINTER_FLAGS flags, PEN_FLAGS penFlags, PEN_MASK mask, UINT32 pressure,
                     LONG x, LONG y) {
    POINTER_PEN_INFO pen{};
    pen.pointerInfo = Info(PT_PEN, 2, flags, x, y);
    pen.penFlags = penFlags;
    pen.penMask = mask;
    pen.pressure = pressure;
    return pen;
}

// The rectangle is stored even when the mask leaves out the contact area, so that a decoder which
// ignores the mask is caught.
POINTER_TOUCH_INFO Touch(UINT32 id, POINTER_FLAGS flags, LONG x, LONG y, RECT contact,
                         TOUCH_MASK mask = TOUCH_MASK_CONTACTAREA) {
    POINTER_TOUCH_INFO touch{};
    touch.pointerInfo = Info(PT_TOUCH, id, flags, x, y);
    touch.touchMask = mask;
    touch.rcContact = contact;
    return touch;
}

TEST(PointerInputTest, PenRecordsGiveActionPressureAndEnds) {
    constexpr PEN_MASK kPressure = PEN_MASK_PRESSURE | PEN_MASK_TILT_X | PEN_MASK_TILT_Y;
    struct Case {
        const char* what;
        POINTER_PEN_INFO record;
        PointerAction action;
        float pressure;
        bool eraser;
        bool barrel;
    };
    // Pressure is divided by 1024 and capped at 1: 96 gives 0.09375 and 4000 gives 1. Without the
    // mask bit a stored 512 reads as 0. Either the inverted or the eraser flag is enough for the
    // eraser. The canceled row is kDrag plus one flag, so cancelling must win over Move, while its
    // pressure of 512 still reads 0.5.
    const Case cases[] = {
        {"tip down, light", Pen(kDown, PEN_FLAG_NONE, kPressure, 96, 800, 400), PointerAction::Down,
         96.0f / 1024, false, false},
        {"tip dragged, full", Pen(kDrag, PEN_FLAG_NONE, kPressure, 1024, 810, 402),
         PointerAction::Move, 1.0f, false, false},
        {"pressure beyond the range", Pen(kDrag, PEN_FLAG_NONE, kPressure, 4000, 810, 402),
         PointerAction::Move, 1.0f, false, false},
        {"no pressure in the mask", Pen(kDrag, PEN_FLAG_NONE, PEN_MASK_NONE, 512, 810, 402),
         PointerAction::Move, 0.0f, false, false},
        {"hovering", Pen(kHover, PEN_FLAG_NONE, kPressure, 0, 820, 410), PointerAction::Hover, 0.0f,
         false, false},
        {"lifted", Pen(kLift, PEN_FLAG_NONE, kPressure, 0, 820, 410), PointerAction::Up, 0.0f,
         false, false},
        {"eraser end (inverted)", Pen(kDown, PEN_FLAG_INVERTED, kPressure, 300, 500, 300),
         PointerAction::Down, 300.0f / 1024, true, false},
        {"eraser end pressed",
         Pen(kDrag, PEN_FLAG_INVERTED | PEN_FLAG_ERASER, kPressure, 700, 505, 300),
         PointerAction::Move, 700.0f / 1024, true, false},
        {"eraser flag alone", Pen(kDrag, PEN_FLAG_ERASER, kPressure, 700, 505, 300),
         PointerAction::Move, 700.0f / 1024, true, false},
        {"barrel button held", Pen(kDown, PEN_FLAG_BARREL, kPressure, 512, 600, 200),
         PointerAction::Down, 0.5f, false, true},
        {"canceled", Pen(kDrag | POINTER_FLAG_CANCELED, PEN_FLAG_NONE, kPressure, 512, 600, 200),
         PointerAction::Cancel, 0.5f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PointerSample s = DecodePen(c.record);
        EXPECT_EQ(s.source, PointerSource::Pen);
        EXPECT_EQ(s.id, 2u);
        EXPECT_EQ(s.action, c.action);
        EXPECT_FLOAT_EQ(s.pressure, c.pressure);
        EXPECT_EQ(s.eraser, c.eraser);
        EXPECT_EQ(s.barrel, c.barrel);
        EXPECT_FLOAT_EQ(s.x, static_cast<float>(c.record.pointerInfo.ptPixelLocation.x));
        EXPECT_FLOAT_EQ(s.y, static_cast<float>(c.record.pointerInfo.ptPixelLocation.y));
        // Pointer records give their position in ptPixelLocation and are not marked physical,
        // unlike the WM_TOUCH samples below.
        EXPECT_FALSE(s.physical);
        EXPECT_FALSE(s.HasContact());
    }
}

TEST(PointerInputTest, TouchRecordsGiveTheirContactArea) {
    struct Case {
        const char* what;
        POINTER_TOUCH_INFO record;
        PointerAction action;
        float width, height;
    };
    // The size is right minus left by bottom minus top: the finger's 309 - 292 is 17 and 310 - 291
    // is 19. The inverted rectangle would come to -50 each way and must give 0 instead. The row
    // without the mask bit holds a 50 by 50 rectangle that must not show.
    const Case cases[] = {
        {"finger", Touch(5, kDown, 300, 300, {292, 291, 309, 310}), PointerAction::Down, 17, 19},
        {"palm", Touch(6, kDrag, 900, 600, {840, 550, 960, 650}), PointerAction::Move, 120, 100},
        {"sleeve edge", Touch(7, kDrag, 700, 900, {500, 880, 900, 920}), PointerAction::Move, 400,
         40},
        {"infrared strip", Touch(8, kDown, 400, 500, {396, 440, 404, 560}), PointerAction::Down, 8,
         120},
        {"no contact area in the mask", Touch(9, kLift, 10, 10, {0, 0, 50, 50}, TOUCH_MASK_NONE),
         PointerAction::Up, 0, 0},
        {"inverted rectangle", Touch(9, kDrag, 10, 10, {50, 50, 0, 0}), PointerAction::Move, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PointerSample s = DecodeTouch(c.record);
        EXPECT_EQ(s.source, PointerSource::Touch);
        EXPECT_EQ(s.id, c.record.pointerInfo.pointerId);
        EXPECT_EQ(s.action, c.action);
        EXPECT_FLOAT_EQ(s.contactWidth, c.width);
        EXPECT_FLOAT_EQ(s.contactHeight, c.height);
        // Zero width stands for no contact area; in these rows width and height are either both
        // zero or both positive.
        EXPECT_EQ(s.HasContact(), c.width > 0);
        EXPECT_FLOAT_EQ(s.pressure, 0.0f);
    }
}

TEST(PointerInputTest, TouchInputRecordsAreInHundredthsOfAPhysicalPixel) {
    struct Case {
        const char* what;
        DWORD flags;
        DWORD mask;
        DWORD cx, cy;
        PointerAction action;
        PointerSource source;
        float width, height;
    };
    // Contact sizes are in hundredths too: 1650 becomes 16.5. Without the mask bit the 5000 is
    // ignored and the size is 0. The palm flag changes neither action nor source, whereas the pen
    // flag turns the source into Pen.
    const Case cases[] = {
        {"finger down", TOUCHEVENTF_DOWN | TOUCHEVENTF_PRIMARY, TOUCHINPUTMASKF_CONTACTAREA, 1650,
         1720, PointerAction::Down, PointerSource::Touch, 16.5f, 17.2f},
        {"palm moving", TOUCHEVENTF_MOVE | TOUCHEVENTF_PALM, TOUCHINPUTMASKF_CONTACTAREA, 12000,
         10050, PointerAction::Move, PointerSource::Touch, 120.0f, 100.5f},
        {"infrared strip", TOUCHEVENTF_MOVE, TOUCHINPUTMASKF_CONTACTAREA, 800, 12000,
         PointerAction::Move, PointerSource::Touch, 8.0f, 120.0f},
        {"area not reported", TOUCHEVENTF_MOVE, 0, 5000, 5000, PointerAction::Move,
         PointerSource::Touch, 0, 0},
        {"lift", TOUCHEVENTF_UP, TOUCHINPUTMASKF_CONTACTAREA, 0, 0, PointerAction::Up,
         PointerSource::Touch, 0, 0},
        {"pen through WM_TOUCH", TOUCHEVENTF_DOWN | TOUCHEVENTF_PEN, 0, 0, 0, PointerAction::Down,
         PointerSource::Pen, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TOUCHINPUT input{};
        // Neither coordinate is a multiple of 100, so dividing as integers would lose the .56 and
        // .21 expected below.
        input.x = 123456;
        input.y = 54321;
        input.dwID = 17;
        input.dwFlags = c.flags;
        input.dwMask = c.mask;
        input.cxContact = c.cx;
        input.cyContact = c.cy;
        const PointerSample s = DecodeTouchInput(input);
        EXPECT_EQ(s.id, 17u);
        EXPECT_EQ(s.action, c.action);
        EXPECT_EQ(s.source, c.source);
        EXPECT_TRUE(s.physical);
        EXPECT_FLOAT_EQ(s.x, 1234.56f);
        EXPECT_FLOAT_EQ(s.y, 543.21f);
        EXPECT_FLOAT_EQ(s.contactWidth, c.width);
        EXPECT_FLOAT_EQ(s.contactHeight, c.height);
    }
}

TEST(PointerInputTest, HistoryKeepsEveryCoalescedSampleOldestFirst) {
    constexpr PEN_MASK kPressure = PEN_MASK_PRESSURE;
    // As GetPointerPenInfoHistory fills it: the newest entry first.
    const std::vector<POINTER_PEN_INFO> history = {
        Pen(kLift, PEN_FLAG_NONE, kPressure, 0, 130, 100),
        Pen(kDrag, PEN_FLAG_NONE, kPressure, 200, 120, 100),
        Pen(kDrag, PEN_FLAG_NONE, kPressure, 600, 110, 100),
        Pen(kDown, PEN_FLAG_NONE, kPressure, 900, 100, 100),
    };
    // The decoder turns the order round, so that a stroke can be extended sample by sample from
    // Down to Up.
    const std::vector<PointerSample> samples = DecodePenHistory(history);
    ASSERT_EQ(samples.size(), 4u);
    const PointerAction actions[] = {PointerAction::Down, PointerAction::Move, PointerAction::Move,
                                     PointerAction::Up};
    for (size_t i = 0; i < samples.size(); ++i) {
        EXPECT_EQ(samples[i].action, actions[i]) << i;
        EXPECT_FLOAT_EQ(samples[i].x, 100.0f + 10.0f * static_cast<float>(i)) << i;
    }
    // These two pressures also pin the order: samples[2] is history[1], with 200; left unreversed
    // it would read 600.
    EXPECT_FLOAT_EQ(samples[0].pressure, 900.0f / 1024);
    EXPECT_FLOAT_EQ(samples[2].pressure, 200.0f / 1024);

    // Both entries are drags with the same id, so x alone shows the order: the newest, at 30, must
    // come out last.
    const std::vector<POINTER_TOUCH_INFO> touches = {
        Touch(4, kDrag, 30, 10, {20, 0, 40, 20}),
        Touch(4, kDrag, 20, 10, {10, 0, 30, 20}),
    };
    const std::vector<PointerSample> moves = DecodeTouchHistory(touches);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_FLOAT_EQ(moves[0].x, 20.0f);
    EXPECT_FLOAT_EQ(moves[1].x, 30.0f);
    EXPECT_TRUE(DecodePenHistory({}).empty());
}

TEST(PointerInputTest, PromotedMouseMessagesAreToldByTheirExtraInfo) {
    struct Case {
        uintptr_t extra;
        MouseOrigin origin;
    };
    // The low 32 bits decide. Their upper three bytes must be FF5157, and then bit 0x80 separates
    // touch from pen: 7F is still Pen, 80 is already Touch. The sign-extended row has its high
    // half filled with ones on a 64-bit build, so comparing the whole value would miss it.
    const Case cases[] = {
        {0, MouseOrigin::Mouse},
        {0xFF515700, MouseOrigin::Pen},
        {0xFF515701, MouseOrigin::Pen},
        {0xFF51577F, MouseOrigin::Pen},
        {0xFF515780, MouseOrigin::Touch},
        {0xFF5157FF, MouseOrigin::Touch},
        {0xFF515600, MouseOrigin::Mouse},  // another signature
        {0x00515780, MouseOrigin::Mouse},
        {0x12345678, MouseOrigin::Mouse},
        // As a 64-bit LPARAM may carry it, sign-extended.
        {static_cast<uintptr_t>(static_cast<intptr_t>(static_cast<int32_t>(0xFF515780))),
         MouseOrigin::Touch},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MouseOriginOf(c.extra), c.origin) << std::hex << c.extra;

    // Dropped only when pointer messages carry the device it came from.
    EXPECT_FALSE(MouseAlreadyRead(MouseOrigin::Mouse, true, true));
    // The second argument speaks for pen and the third for touch. Each origin heeds its own alone:
    // a pen's message is kept under (false, true) and a touch's under (true, false), while a real
    // mouse's is kept even when both are true.
    EXPECT_TRUE(MouseAlreadyRead(MouseOrigin::Pen, true, false));
    EXPECT_FALSE(MouseAlreadyRead(MouseOrigin::Pen, false, true));
    EXPECT_TRUE(MouseAlreadyRead(MouseOrigin::Touch, false, true));
    EXPECT_FALSE(MouseAlreadyRead(MouseOrigin::Touch, true, false));
}

}  // namespace
}  // namespace tpt

// Layout arithmetic and state rules of the bars, without windows.
#include "OverlayTestUtil.h"

#include "tool/overlay/EraserPanel.h"
#include "tool/overlay/PageBar.h"
#include "tool/overlay/PenPanel.h"
#include "tool/overlay/Toolbar.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tpt {
namespace {

// Feeds fixed screen sizes, units and pointer positions to the layout functions and compares the
// results with pixel values worked out by hand. The tests first pin down the pure functions, then
// the bar and panel objects built on them, which are driven by Layout and by setters such as
// SetPage or SyncSelection and then read back through their buttons' flags. The two levels meet at
// unit 59, the result of BarUnit for 1080 px at 96 dpi, so an object laid out with (1080, 96) must
// match a direct computation for 59.
struct UnitCase {
    int height;
    int dpi;
    int unit;
};

// Only the limits scale with the dpi, not the percentage: 1080 px gives 59.4 at either dpi, which
// fits between 46 and 74 at 96 dpi but lies below the raised minimum of 69 at 144 dpi.
TEST(BarUnit, ScalesWithHeightWithinDpiLimits) {
    const UnitCase cases[] = {
        {600, 96, 46},     // below the minimum
        {1080, 96, 59},    // 5.5 % of 1080 = 59.4
        {2160, 96, 74},    // above the maximum
        {1440, 96, 74},    // 79.2 clamps to the maximum
        {1080, 144, 69},   // minimum 46 x 1.5
        {2160, 144, 111},  // maximum 74 x 1.5
        {1000, 96, 55},
    };
    for (const UnitCase& c : cases) {
        EXPECT_EQ(BarUnit(c.height, c.dpi), c.unit) << c.height << " px at " << c.dpi << " dpi";
    }
}

// A rectangle holds its left and top edge but not its right and bottom one, so x = 19 hits the
// first button and x = 20 misses it. In the overlap, (17, 17) lies in both buttons and the earlier
// one in the vector wins, while (20, 20) is already outside the first and goes to the second.
TEST(HitTest, RectanglesAreHalfOpenAndFirstButtonWins) {
    std::vector<Button> buttons(3);
    buttons[0].rect = RECT{10, 10, 20, 20};
    buttons[0].id = 1;
    buttons[1].rect = RECT{15, 15, 30, 30};  // overlaps the first
    buttons[1].id = 2;
    buttons[2].rect = RECT{40, 10, 50, 20};
    buttons[2].id = 0;  // not pressable, still hit
    struct Case {
        int x, y, id;
    } cases[] = {
        {10, 10, 1}, {19, 19, 1}, {20, 12, 0}, {12, 20, 0}, {9, 10, 0},  {10, 9, 0},
        {17, 17, 1}, {20, 20, 2}, {29, 29, 2}, {30, 29, 0}, {45, 15, 0}, {-1, -1, 0},
    };
    // The result 0 has two sources here: (45, 15) lands on the button whose id is 0, while (-1,
    // -1) lands on nothing. A caller can't tell them apart by the id.
    for (const Case& c : cases) {
        EXPECT_EQ(HitTest(buttons, c.x, c.y), c.id) << c.x << "," << c.y;
    }
    EXPECT_EQ(HitTest({}, 0, 0), 0);
}

// With u = 59 the buttons are 49 square, with 4 of padding at the sides and a gap of 4, so the
// lefts advance by 53. The exit button stands 5 further off: 212 + 4 + 5 = 221. The width closes
// with the padding, 270 + 4 = 274.
TEST(ToolbarLayout, UnitFiftyNine) {
    ToolbarLayout layout = ComputeToolbarLayout(59);
    EXPECT_EQ(layout.width, 274);
    EXPECT_EQ(layout.height, 59);
    EXPECT_EQ(layout.cornerRadius, 17);
    const RECT expected[] = {
        {4, 5, 53, 54}, {57, 5, 106, 54}, {110, 5, 159, 54}, {163, 5, 212, 54}, {221, 5, 270, 54}};
    const Glyph glyphs[] = {GlyphPointer, GlyphPen, GlyphEraser, GlyphBoard, GlyphExit};
    const ToolbarCommand commands[] = {ToolbarCommand::Pointer, ToolbarCommand::Pen,
                                       ToolbarCommand::Eraser, ToolbarCommand::Board,
                                       ToolbarCommand::EndShow};
    ASSERT_EQ(layout.buttons.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        // This has to be a reference: the lookup below is compared by address, and it returns a
        // pointer into the layout's own vector, which a copy would never equal.
        const Button& b = layout.buttons[i];
        EXPECT_EQ(b.rect, expected[i]) << i;
        EXPECT_NE(b.id, 0);
        EXPECT_EQ(FindToolbarButton(layout, commands[i]), &b) << i;
        EXPECT_EQ(b.glyph, glyphs[i]);
        EXPECT_EQ(b.glyphArg, 0);
        EXPECT_EQ(b.swatch, 0u);
        EXPECT_FALSE(b.selected || b.hovered || b.pressed);
    }
    // The anchors are the pen and eraser buttons' own rectangles, in the bar's coordinates.
    EXPECT_EQ(layout.penAnchor, expected[1]);
    EXPECT_EQ(layout.eraserAnchor, expected[2]);
}

TEST(ToolbarLayout, SmallUnitKeepsMinimumGapAndRadius) {
    // u = 20: pad 1, gap 3 (minimum), b 16, top 2, exit 2 apart, radius 6 (minimum).
    ToolbarLayout layout = ComputeToolbarLayout(20);
    ASSERT_EQ(layout.buttons.size(), 5u);
    EXPECT_EQ(layout.buttons[0].rect, (RECT{1, 2, 17, 18}));
    EXPECT_EQ(layout.buttons[1].rect, (RECT{20, 2, 36, 18}));
    EXPECT_EQ(layout.buttons[2].rect, (RECT{39, 2, 55, 18}));
    EXPECT_EQ(layout.buttons[3].rect, (RECT{58, 2, 74, 18}));
    EXPECT_EQ(layout.buttons[4].rect, (RECT{79, 2, 95, 18}));
    EXPECT_EQ(layout.width, 96);
    EXPECT_EQ(layout.height, 20);
    EXPECT_EQ(layout.cornerRadius, 6);
}

// The rows run in order on a single toolbar, so each one also checks that lights from the row
// before go out. The last row, for instance, must clear both the pen and the board. The Board row
// follows a Pen row and expects the pen to stay lit.
TEST(Toolbar, ModeLightsExactlyItsButton) {
    Toolbar toolbar;  // no window: layout and flags still apply
    toolbar.Layout(1080, 96);
    EXPECT_EQ(toolbar.Width(), 274);
    EXPECT_EQ(toolbar.Height(), 59);
    EXPECT_EQ(toolbar.cornerRadius, 17);
    EXPECT_EQ(toolbar.PenAnchor(), (RECT{57, 5, 106, 54}));
    EXPECT_EQ(toolbar.EraserAnchor(), (RECT{110, 5, 159, 54}));
    struct Case {
        ToolbarCommand tool;
        bool board;
        bool lit[5];
    } cases[] = {
        {ToolbarCommand::Pointer, false, {true, false, false, false, false}},
        {ToolbarCommand::Pen, false, {false, true, false, false, false}},
        {ToolbarCommand::Eraser, false, {false, false, true, false, false}},
        // The board's button is lit beside the tool, never instead of it.
        {ToolbarCommand::Pen, true, {false, true, false, true, false}},
        {ToolbarCommand::Board, true, {false, true, false, true, false}},
        {ToolbarCommand::Pointer, false, {true, false, false, false, false}},
    };
    for (const Case& c : cases) {
        toolbar.SetSelectedTool(c.tool);
        toolbar.SetBoardLit(c.board);
        EXPECT_EQ(toolbar.BoardLit(), c.board);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(toolbar.buttons[i].selected, c.lit[i]) << i;
    }
    toolbar.SetSelectedTool(ToolbarCommand::Eraser);
    // A new layout keeps the mode.
    toolbar.Layout(2160, 96);
    // 5.5 % of 2160 is 118.8, which the maximum cuts to 74, so the geometry really changes while
    // the eraser stays selected.
    EXPECT_EQ(toolbar.Height(), 74);
    EXPECT_TRUE(toolbar.buttons[2].selected);
    EXPECT_FALSE(toolbar.buttons[0].selected);
}

// The label sits between the two arrows but comes last in the vector, so index order is not
// left-to-right order. It keeps 3 px from each arrow (53 to 56 and 168 to 171) and is 42 high,
// less than the arrows' 49.
TEST(PageBarLayout, UnitFiftyNine) {
    BarLayout layout = ComputePageBarLayout(59);
    EXPECT_EQ(layout.width, 224);
    EXPECT_EQ(layout.height, 59);
    EXPECT_EQ(layout.cornerRadius, 17);
    ASSERT_EQ(layout.buttons.size(), 3u);
    EXPECT_EQ(FindPageBarButton(layout, PageBarCommand::Previous), &layout.buttons[0]);
    EXPECT_EQ(layout.buttons[0].glyph, GlyphPrevious);
    EXPECT_EQ(layout.buttons[0].rect, (RECT{4, 5, 53, 54}));
    EXPECT_EQ(FindPageBarButton(layout, PageBarCommand::Next), &layout.buttons[1]);
    EXPECT_EQ(layout.buttons[1].glyph, GlyphNext);
    EXPECT_EQ(layout.buttons[1].rect, (RECT{171, 5, 220, 54}));
    EXPECT_EQ(FindPageBarButton(layout, PageBarCommand::Label), &layout.buttons[2]);
    EXPECT_TRUE(layout.buttons[2].ownerDrawn);
    EXPECT_FALSE(layout.buttons[0].ownerDrawn || layout.buttons[1].ownerDrawn);
    EXPECT_EQ(layout.buttons[2].glyph, GlyphNone);
    EXPECT_EQ(layout.buttons[2].rect, (RECT{56, 8, 168, 50}));
}

// A page of zero or less counts as unknown and hides the total as well, as in -1 of 20. A count of
// zero or less drops only the total, so 4 of -2 reads like 4 of 0.
TEST(PageBar, LabelText) {
    struct Case {
        int page, count;
        const wchar_t* text;
    } cases[] = {
        {0, 0, L"第 ? 页"},
        {4, 0, L"第 4 页"},
        {4, 20, L"第 4/20 页"},
        {-1, 20, L"第 ? 页"},
        {3, 12, L"第 3/12 页"},
        {4, -2, L"第 4 页"},
        {1234, 5678, L"第 1234/5678 页"},
    };
    // One bar serves all the rows, so the values read back after the loop are those of the last
    // row.
    PageBar bar;
    for (const Case& c : cases) {
        EXPECT_EQ(PageLabelText(c.page, c.count), c.text) << c.page << "/" << c.count;
        bar.SetPage(c.page, c.count);
        EXPECT_EQ(bar.PageLabelText(), c.text);
    }
    bar.Layout(1080, 96);  // a layout keeps the page
    EXPECT_EQ(bar.Page(), 1234);
    EXPECT_EQ(bar.Count(), 5678);
    EXPECT_EQ(bar.Width(), 224);
}

TEST(PageBar, BoardLabelUntilTheNextSlidePage) {
    PageBar bar;
    bar.SetPage(3, 12);
    bar.SetBoardPage(1, 1);
    EXPECT_TRUE(bar.ShowsBoard());
    EXPECT_EQ(bar.PageLabelText(), L"白板 1/1");
    bar.SetBoardPage(2, 3);
    EXPECT_EQ(bar.PageLabelText(), L"白板 2/3");
    EXPECT_EQ(BoardLabelText(12, 12), L"白板 12/12");
    // These are the same numbers as in the first call. SetPage must leave the board label even
    // when the page and count haven't changed.
    bar.SetPage(3, 12);  // back to the show
    EXPECT_FALSE(bar.ShowsBoard());
    EXPECT_EQ(bar.PageLabelText(), L"第 3/12 页");
}

// Cells are 42 square with gaps of 4 and a margin of 8, so five cells fill the width: 8 + 5 x 42 +
// 4 x 4 + 8 = 242. Five rows give the same height. A row of four is 180 wide and starts at (242 -
// 180) / 2 = 31. The vector is ordered differently from the picture: widths at 0 to 3, colours at
// 4 to 12, kinds at 13 to 20.
TEST(PenPanelLayout, UnitFiftyNineCentresEachRow) {
    BarLayout layout = ComputePenPanelLayout(59);
    EXPECT_EQ(layout.width, 242);
    EXPECT_EQ(layout.height, 242);  // two rows of kinds, widths and two rows of colours
    EXPECT_EQ(layout.cornerRadius, 17);
    ASSERT_EQ(layout.buttons.size(), 21u);
    const int rowX[] = {31, 77, 123, 169};
    for (int i = 0; i < 4; ++i) {
        const Button& b = layout.buttons[i];
        EXPECT_EQ(FindPenWidthButton(layout, i), &b);
        EXPECT_EQ(b.glyph, GlyphDot);
        EXPECT_EQ(b.glyphArg, i);
        EXPECT_EQ(b.swatch, 0u);
        EXPECT_EQ(b.rect, (RECT{rowX[i], 100, rowX[i] + 42, 142})) << i;
    }
    // The first five colours fill a whole row from the margin; the last four are centred and so
    // share the x positions of the widths.
    const int colourX[] = {8, 54, 100, 146, 192, 31, 77, 123, 169};
    for (int j = 0; j < 9; ++j) {
        const Button& b = layout.buttons[4 + j];
        const int top = j < 5 ? 146 : 192;
        EXPECT_EQ(FindPenColorButton(layout, j), &b);
        EXPECT_EQ(b.glyph, GlyphNone);
        EXPECT_EQ(b.swatch, PenPalette[j].color);
        EXPECT_EQ(b.rect, (RECT{colourX[j], top, colourX[j] + 42, top + 42})) << j;
        EXPECT_FALSE(b.selected);
    }
    // The kinds' rows on top, laid out like the widths: the pens, then the figures
    // and the smart pen.
    const Glyph kindGlyphs[] = {GlyphPen,       GlyphHighlighter, GlyphLaser, GlyphLine,
                                GlyphRectangle, GlyphEllipse,     GlyphArrow, GlyphSmartPen};
    for (int k = 0; k < 8; ++k) {
        const Button& b = layout.buttons[13 + k];
        const int top = k < 4 ? 8 : 54;
        EXPECT_EQ(FindPenKindButton(layout, k), &b);
        EXPECT_EQ(b.glyph, kindGlyphs[k]);
        EXPECT_EQ(b.swatch, 0u);
        EXPECT_EQ(b.rect, (RECT{rowX[k % 4], top, rowX[k % 4] + 42, top + 42})) << k;
    }
    // One past the last kind yields null rather than a button of another group.
    EXPECT_EQ(FindPenKindButton(layout, 8), nullptr);
}

TEST(PenTables, MatchTheSettingsDefaults) {
    // The default colour has to be in the palette, because PaletteIndex gives -1 for a colour it
    // doesn't find and that is no valid index here.
    EXPECT_EQ(PenPalette[PaletteIndex(kDefaultPenColor)].name, std::wstring(L"红色"));
    // The nearest width equals the default ratio only if the table holds that very ratio, so the
    // default can't fall between two entries.
    EXPECT_EQ(PenWidths[NearestPenWidth(kDefaultPenRatio)].ratio, kDefaultPenRatio);
    EXPECT_EQ(PaletteIndex(0xFFFFCC00), 5);
    EXPECT_EQ(PaletteIndex(0x00FFCC00), -1);  // alpha takes part in the comparison
}

struct SelectionCase {
    float ratio;
    uint32_t color;
    int width;   // index expected lit
    int colour;  // index expected lit, -1 for none
};

// Width and colour follow different rules. Some width is lit for any ratio, even a negative one,
// while a colour needs an exact match and may leave every swatch dark.
TEST(PenPanel, SyncSelectionLightsNearestWidthAndExactColour) {
    const SelectionCase cases[] = {
        {0.008f, 0xFFFF3B30, 1, 3},  {0.01f, 0xFFFFCC00, 1, 5},  // 中 is nearer than 粗
        {0.03f, 0xFF111111, 3, 0},                               // above every entry: 特粗
        {0.0f, 0xFF2D7FF9, 0, 8},                                // below every entry: 细
        {0.008f, 0xFF123456, 1, -1},  // not in the palette: no swatch, a width still lit
        {-1.0f, 0x00000000, 0, -1},
    };
    Settings settings;
    PenPanel panel(settings);
    // The layout comes first because the loops below index the buttons without checking how many
    // there are.
    panel.Layout(1080, 96);
    for (const SelectionCase& c : cases) {
        settings.penRatio = c.ratio;
        settings.penColor = c.color;
        panel.SyncSelection(settings);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(panel.buttons[i].selected, i == c.width) << c.ratio << " " << i;
        for (int j = 0; j < 9; ++j)
            EXPECT_EQ(panel.buttons[4 + j].selected, j == c.colour) << std::hex << c.color;
    }
    // The kind: anything unknown lights the pen.
    for (int32_t kind : {0, 1, 2, 3, 4, 5, 6, 7, 8, -1}) {
        settings.penKind = kind;
        panel.SyncSelection(settings);
        // Kinds 0 to 7 map straight to their buttons; 8 and -1 fall back to button 0.
        const int lit = kind >= 0 && kind <= 7 ? kind : 0;
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(panel.buttons[13 + k].selected, k == lit) << kind << " " << k;
    }
    // Layout synchronises with the panel's own settings record.
    settings.penRatio = 0.0135f;
    settings.penColor = 0xFF28C76F;
    // SyncSelection isn't called after the last changes, so the new lights show that the panel
    // reads the record given to its constructor live, not a copy taken then.
    panel.Layout(2160, 96);
    EXPECT_TRUE(panel.buttons[2].selected);
    EXPECT_TRUE(panel.buttons[4 + 6].selected);
}

// The track is 247 x 47 with a margin of 9 on each side, hence 265 x 65. The panel offers no
// buttons, only the track.
TEST(EraserPanelLayout, UnitFiftyNine) {
    EraserPanelLayout layout = ComputeEraserPanelLayout(59);
    EXPECT_EQ(layout.track, (RECT{9, 9, 256, 56}));
    EXPECT_EQ(layout.width, 265);
    EXPECT_EQ(layout.height, 65);
    EXPECT_EQ(layout.cornerRadius, 17);

    EraserPanel panel;
    panel.Layout(1080, 96);
    EXPECT_EQ(panel.track, layout.track);
    EXPECT_EQ(panel.Width(), 265);
    EXPECT_EQ(panel.Height(), 65);
    EXPECT_TRUE(panel.buttons.empty());
}

// The track height of 47 gives a diameter of 38.54 and a margin of 4.23, so the knob travels 200
// px and its centre starts at x = 32.5.
TEST(EraserKnob, GeometryFollowsTrack) {
    const RECT track{9, 9, 256, 56};
    KnobGeometry knob = ComputeKnob(track, 0.0f);
    EXPECT_FLOAT_EQ(knob.diameter, 0.82f * 47);
    EXPECT_FLOAT_EQ(knob.margin, (47 - 0.82f * 47) / 2);
    EXPECT_NEAR(knob.travel, 247 - 47.0f, 1e-3);  // d + 2m = th
    EXPECT_FLOAT_EQ(knob.left, 9 + knob.margin);
    EXPECT_FLOAT_EQ(knob.top, 9 + knob.margin);
    EXPECT_NEAR(ComputeKnob(track, 1.0f).left, 9 + knob.margin + knob.travel, 1e-3);

    const float startCentre = knob.left + knob.diameter / 2;
    // The cast cuts 32.5 to 32, half a pixel before the start, and the clamp turns that into
    // exactly 0.
    EXPECT_FLOAT_EQ(KnobProgressForX(track, static_cast<int>(startCentre)), 0.0f);
    // The pointer's x is taken as the knob's centre: (133 - 32.5) / 200 = 0.5025.
    EXPECT_NEAR(KnobProgressForX(track, 133), (133 - startCentre) / knob.travel, 1e-6);
    EXPECT_FLOAT_EQ(KnobProgressForX(track, 255), 1.0f);
    EXPECT_FLOAT_EQ(KnobProgressForX(track, 5000), 1.0f);
    EXPECT_FLOAT_EQ(KnobProgressForX(track, -5000), 0.0f);
}

// The travel is 5 - 47 = -42 and the centre starts at 23.5. Dividing by at least 1 keeps the
// direction right: x = 10 clamps to 0 and x = 30 to 1, where a negative divisor would swap them.
TEST(EraserKnob, TinyTrackKeepsDivisorAtLeastOne) {
    // Narrower than the knob: the travel is negative.
    const RECT track{0, 0, 5, 47};
    EXPECT_LT(ComputeKnob(track, 0.0f).travel, 0.0f);
    for (int x : {-100, 0, 2, 3, 4, 10, 30, 100}) {
        float p = KnobProgressForX(track, x);
        EXPECT_TRUE(std::isfinite(p));
        EXPECT_GE(p, 0.0f);
        EXPECT_LE(p, 1.0f);
    }
    // With a divisor of 1 the progress moves by whole pixels.
    EXPECT_FLOAT_EQ(KnobProgressForX(track, 100), 1.0f);
    // An empty track has no travel and its start is at 10, so without the minimum divisor this
    // would be 0 / 0, which is not a number.
    const RECT empty{10, 10, 10, 10};
    EXPECT_TRUE(std::isfinite(KnobProgressForX(empty, 10)));
}

}  // namespace
}  // namespace tpt

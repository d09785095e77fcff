// Pixels of the settings window as PaintSettings draws it into a bitmap.
#include <gtest/gtest.h>

#include "Canvas32.h"
#include "common/Settings.h"
#include "tool/settings/SettingsDialogState.h"
#include "tool/settings/SettingsPainter.h"

namespace tpt {
namespace {

using test::Canvas32;
using test::Hex;
using test::Near;

// Computes the colour expected when a translucent `over` is painted on an opaque `under`. Each
// channel is weighted by the alpha of `over` and rounded by the added 0.5. For 0x40000000 on
// 0xFFF3F3F6 the alpha is 64/255, so F3 (243) becomes 182 and F6 (246) becomes 184: 0xFFB6B6B8.
uint32_t Blend(uint32_t over, uint32_t under) {
    const double a = static_cast<double>(over >> 24) / 255.0;
    uint32_t out = 0xFF000000;
    for (int shift : {0, 8, 16}) {
        const double o = (over >> shift) & 0xFF;
        const double u = (under >> shift) & 0xFF;
        out |= static_cast<uint32_t>(o * a + u * (1 - a) + 0.5) << shift;
    }
    return out;
}

// The theme colour is shared by the whole process, so the fixture saves it before a test and puts
// it back afterwards; otherwise the colour of one test would leak into the next.
class SettingsPaintTest : public testing::Test {
  protected:
    void SetUp() override { savedTheme_ = ThemeColor(); }
    void TearDown() override { SetThemeColor(savedTheme_); }

    // A state opened on `theme` with the window's fonts.
    std::unique_ptr<SettingsDialogState> Open(uint32_t theme, bool autostart = true) {
        // The theme is set in two places, the settings the state is built from and the
        // process-wide colour, and both must agree before the state is created.
        settings.themeColor = theme;
        SetThemeColor(theme);
        auto state = std::make_unique<SettingsDialogState>(settings, autostart);
        state->titleFont = CreateUiFont(17);
        state->bodyFont = CreateUiFont(14);
        state->smallFont = CreateUiFont(12);
        return state;
    }

    // Paints the state into a fresh canvas of the window's size, 540 x 420. The Graphics object is
    // gone by the time the caller reads pixels, and the bitmap stays at the same heap address when
    // the pointer is returned.
    std::unique_ptr<Canvas32> Render(const SettingsDialogState& state) {
        auto canvas = std::make_unique<Canvas32>(540, 420);
        Gdiplus::Graphics graphics(&canvas->bitmap());
        PaintSettings(graphics, state);
        return canvas;
    }

    Settings settings;

  private:
    uint32_t savedTheme_ = 0;
};

// The top edge of the ring around tile i lies on row 99.
constexpr int RingX(int tile) {
    // The horizontal centre of tile i: tile 0 covers x 34 to 74, so its centre is 54, and tile 7
    // has its centre at 404.
    return 54 + 50 * tile;
}
constexpr int kRingY = 99;

TEST_F(SettingsPaintTest, BackgroundBandsCardsAndTheSelectedTile) {
    auto state = Open(0xFF2D7FF9);
    auto canvas = Render(*state);
    struct Probe {
        int x, y;
        uint32_t color;
        const char* what;
    };
    // The points keep clear of text and rounded corners, where anti-aliasing would mix colours, so
    // a tolerance of 3 per channel is enough.
    const Probe probes[] = {
        {5, 100, 0xFFF3F3F6, "window background left of the cards"},
        {270, 372, 0xFFF3F3F6, "window background beside the buttons"},
        {270, 330, 0xFFFFFFFF, "board card"},
        {250, 25, 0xFFFAFAFC, "title band"},
        {530, 8, 0xFFFAFAFC, "close area without hover"},
        {270, 60, 0xFFFFFFFF, "theme card"},
        {480, 285, 0xFFFFFFFF, "autostart card"},
        {RingX(1), kRingY, 0xFF2D7FF9, "ring of the selected 蓝 tile"},
        {RingX(1), 122, 0xFF2D7FF9, "蓝 tile"},
        {RingX(0), 122, 0xFFFF8A1E, "橘 tile"},
        {RingX(7), 122, 0xFF4B5563, "石墨 tile"},
        {RingX(0), kRingY, 0xFFFFFFFF, "no ring on 橘"},
        {444, 112, 0xFFFFFFFF, "add tile"},
        {44, 239, 0xFF2D7FF9, "ticked box in the theme colour"},
        {415, 360, 0xFF2D7FF9, "保存 in the theme colour"},
        {306, 372, 0xFFFFFFFF, "关闭 is white"},
    };
    for (const Probe& p : probes) {
        EXPECT_TRUE(Near(canvas->Pixel(p.x, p.y), p.color, 3))
            << p.what << ": " << Hex(canvas->Pixel(p.x, p.y)) << " expected " << Hex(p.color);
    }
    // The plus sign of the add tile.
    EXPECT_TRUE(Near(canvas->Pixel(454, 116), 0xFF42424A, 60)) << Hex(canvas->Pixel(454, 116));
    // The add tile's centre is 454,122. The probe before this one sits 6 pixels above it on the
    // vertical stroke, this one 6 pixels left of it on the horizontal stroke; the wide tolerance
    // allows for soft edges.
    EXPECT_TRUE(Near(canvas->Pixel(448, 122), 0xFF42424A, 60)) << Hex(canvas->Pixel(448, 122));
}

// Only the box interior is compared with an exact colour. The border is merely required to differ
// from white by more than 10 in some channel, and hovering must turn the interior grey.
TEST_F(SettingsPaintTest, UntickedBoxIsWhiteWithABorder) {
    auto state = Open(0xFFFF8A1E, false);
    auto canvas = Render(*state);
    EXPECT_TRUE(Near(canvas->Pixel(44, 246), 0xFFFFFFFF, 2)) << Hex(canvas->Pixel(44, 246));
    EXPECT_FALSE(Near(canvas->Pixel(44, 236), 0xFFFFFFFF, 10)) << "border on the top edge";
    state->hotItem = ItemAutostart;
    canvas = Render(*state);
    EXPECT_TRUE(Near(canvas->Pixel(44, 246), 0xFFEDEDF2, 2)) << Hex(canvas->Pixel(44, 246));
}

TEST_F(SettingsPaintTest, CustomColourTileIsColouredRingedAndMarked) {
    auto state = Open(0xFF2D7FF9);
    // This colour matches no preset, so the custom tile has to take over both the fill and the
    // ring, and the loop below checks that no preset keeps a ring.
    state->PickTheme(0xFF3A7BD5);
    auto canvas = Render(*state);
    EXPECT_TRUE(Near(canvas->Pixel(440, 108), 0xFF3A7BD5, 2)) << Hex(canvas->Pixel(440, 108));
    EXPECT_TRUE(Near(canvas->Pixel(454, kRingY), 0xFF3A7BD5, 3)) << Hex(canvas->Pixel(454, kRingY));
    for (int i = 0; i < kThemePresetCount; ++i) {
        EXPECT_TRUE(Near(canvas->Pixel(RingX(i), kRingY), 0xFFFFFFFF, 2))
            << "preset " << i << " ringed: " << Hex(canvas->Pixel(RingX(i), kRingY));
    }
    // The pipette over a dark colour is light.
    const uint32_t mark = canvas->Pixel(454, 122);
    // The tile's own red is 0x3A (58), so the mark must exceed 106. That tells a light pipette
    // from the bare fill.
    EXPECT_GT((mark >> 16) & 0xFF, 0x3Au + 0x30) << Hex(mark);
    // The line under the tiles reads 当前主题色：#3A7BD5: the same text drawn
    // alone into the same rectangle gives the same pixels.
    Canvas32 expected(540, 420);
    {
        Gdiplus::Graphics graphics(&expected.bitmap());
        // Smoothing and text hint have to match what PaintSettings uses, because the comparison
        // below allows no tolerance at all.
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
        // The white base stands in for the card behind the line. ClearType mixes glyph edges with
        // the background, so any other base would change the pixels.
        FillRoundRect(graphics, RECT{0, 0, 540, 420}, 0, 0xFFFFFFFF, 0, 0);
        DrawTextInRect(graphics, L"当前主题色：#3A7BD5", state->smallFont.get(),
                       RECT{34, 170, 540, 192}, 0xFF42424A, 0);
    }
    int differing = 0;
    int inked = 0;
    for (int y = 171; y < 192; ++y) {
        for (int x = 34; x < 520; ++x) {
            if (canvas->Pixel(x, y) != expected.Pixel(x, y))
                ++differing;
            if (!Near(expected.Pixel(x, y), 0xFFFFFFFF, 10))
                ++inked;
        }
    }
    // Without this check two blank areas would also compare equal and the test would pass with no
    // text drawn.
    EXPECT_GT(inked, 50) << "the reference text was drawn";
    EXPECT_EQ(differing, 0);
}

TEST_F(SettingsPaintTest, LightCustomColourGetsADarkPipette) {
    auto state = Open(0xFFFF8A1E);
    state->PickTheme(0xFFFFCC00);
    auto canvas = Render(*state);
    const uint32_t mark = canvas->Pixel(454, 122);
    // The fill FFCC00 has red FF and blue 00. Low blue rules out a light mark, and red below C0
    // rules out the bare fill, so the two checks together need a dark mark.
    EXPECT_LT(mark & 0xFF, 0x60u) << Hex(mark);
    EXPECT_LT((mark >> 16) & 0xFF, 0xC0u) << Hex(mark);
}

// `light` describes the theme colour, not the text: true means that dark text is expected on the
// button.
struct SaveTextCase {
    uint32_t theme;
    bool light;
};

TEST_F(SettingsPaintTest, SaveButtonTextIsDarkOnLightThemesAndWhiteOnDarkOnes) {
    const SaveTextCase cases[] = {
        {0xFFFF8A1E, true},  {0xFFFFCC00, true},  {0xFF28C76F, true},
        {0xFF2D7FF9, false}, {0xFFFF4D8D, false}, {0xFF4B5563, false},
    };
    // Lies inside the button's 410,354 to 506,392, inset far enough that the darkest and brightest
    // pixels can come only from fill and text, not from the corners or the card.
    const RECT inner{420, 360, 496, 386};
    for (const SaveTextCase& c : cases) {
        auto state = Open(c.theme);
        auto canvas = Render(*state);
        EXPECT_TRUE(Near(canvas->Pixel(415, 360), c.theme, 2)) << Hex(c.theme);
        // Anti-aliased text blends between its colour and the fill: dark text
        // leaves nothing brighter than the fill, white text nothing darker.
        if (c.light) {
            const uint32_t text = canvas->Darkest(inner);
            // Exact enough to tell the text colour from the tick mark's FF1B1B1F.
            EXPECT_TRUE(Near(text, 0xFF141418, 3)) << Hex(c.theme) << " text " << Hex(text);
            EXPECT_TRUE(Near(canvas->Brightest(inner), c.theme, 6))
                << Hex(c.theme) << " has light text: " << Hex(canvas->Brightest(inner));
        } else {
            const uint32_t text = canvas->Brightest(inner);
            // Much looser than the check for dark text, since thin anti-aliased white strokes may
            // not reach full white.
            EXPECT_TRUE(Near(text, 0xFFFFFFFF, 40)) << Hex(c.theme) << " text " << Hex(text);
            EXPECT_TRUE(Near(canvas->Darkest(inner), c.theme, 6))
                << Hex(c.theme) << " has dark text: " << Hex(canvas->Darkest(inner));
        }
    }
}

TEST_F(SettingsPaintTest, HoverAndPressStates) {
    const uint32_t theme = 0xFFFF8A1E;
    auto state = Open(theme);
    struct StateCase {
        SettingsItem hot, pressed;
        int x, y;
        uint32_t color;
        const char* what;
    };
    // Darkened channels are cut, not rounded: FF * 0.92 = 234.6 gives EA, and 8A * 0.85 = 117.3
    // gives 75. The second row shows that pressed wins over hovered. Pressed 关闭 is blended over
    // the window background F3F3F6, not over its white face.
    const StateCase cases[] = {
        {ItemSave, ItemNone, 415, 360, 0xFFEA7E1B, "hovered 保存 darkened 0.92"},
        {ItemSave, ItemSave, 415, 360, 0xFFD87519, "pressed 保存 darkened 0.85"},
        {ItemCancel, ItemNone, 306, 372, 0xFFEDEDF2, "hovered 关闭"},
        {ItemCancel, ItemCancel, 306, 372, Blend(0x40000000, 0xFFF3F3F6), "pressed 关闭"},
        {ItemClose, ItemNone, 530, 8, Blend(0x22E81123, 0xFFFAFAFC), "hovered cross"},
        {ItemNone, ItemClose, 530, 8, Blend(0x30E81123, 0xFFFAFAFC), "pressed cross"},
        {ItemCustomColor, ItemNone, 444, 112, 0xFFEDEDF2, "hovered add tile"},
    };
    // One state serves all rows, so both fields are written each time and nothing carries over
    // from the row before.
    for (const StateCase& c : cases) {
        state->hotItem = c.hot;
        state->pressedItem = c.pressed;
        auto canvas = Render(*state);
        EXPECT_TRUE(Near(canvas->Pixel(c.x, c.y), c.color, 3))
            << c.what << ": " << Hex(canvas->Pixel(c.x, c.y)) << " expected " << Hex(c.color);
    }
    // A hovered preset that is not selected gets a faint ring.
    state->hotItem = ItemPreset + 2;
    state->pressedItem = ItemNone;
    auto canvas = Render(*state);
    const uint32_t ring = canvas->Pixel(RingX(2), 100);
    // The two checks bracket the ring: some channel must be more than 8 away from white, yet no
    // channel more than 80, which the full theme colour would exceed.
    EXPECT_FALSE(Near(ring, 0xFFFFFFFF, 8)) << Hex(ring);
    EXPECT_TRUE(Near(ring, 0xFFFFFFFF, 80)) << Hex(ring);
}

TEST_F(SettingsPaintTest, ThePalmEraserBoxIsTickedInTheThemeColourOrWhite) {
    auto state = Open(0xFF2D7FF9);
    auto canvas = Render(*state);
    // Near the box's corner, clear of the tick mark. The unticked probes below can use the centre,
    // 44,373, because no tick covers it.
    EXPECT_TRUE(Near(canvas->Pixel(37, 366), 0xFF2D7FF9, 3)) << Hex(canvas->Pixel(37, 366));
    state->palmEraserBox = false;
    canvas = Render(*state);
    EXPECT_TRUE(Near(canvas->Pixel(44, 373), 0xFFFFFFFF, 2)) << Hex(canvas->Pixel(44, 373));
    state->hotItem = ItemPalmEraser;
    canvas = Render(*state);
    EXPECT_TRUE(Near(canvas->Pixel(44, 373), 0xFFEDEDF2, 2)) << Hex(canvas->Pixel(44, 373));
    // Its label is drawn right of it.
    bool ink = false;
    // Searches the label area for one pixel close to the text colour and stops at the first, so
    // the test does not depend on exact glyph shapes.
    for (int x = 62; x < 130 && !ink; ++x) {
        for (int y = 362; y < 386 && !ink; ++y)
            ink = Near(canvas->Pixel(x, y), 0xFF141418, 60);
    }
    EXPECT_TRUE(ink);
}

}  // namespace
}  // namespace tpt

/*
 * Draws the settings window with GDI+ from back to front: the background first, then each card
 * before its contents. A call redraws the entire picture from the state and changes nothing in it,
 * so hover, press and selection become visible with the next paint. The accent comes from
 * ThemeColor() while the tiles compare with currentTheme; PickTheme passes a new colour to both.
 * Texts use the state's three fonts, which the window creates on WM_CREATE.
 */
#include "tool/settings/SettingsPainter.h"

#include <string>

namespace tpt {

namespace {

// Colours are ARGB with alpha in the top byte. The separator and borders are translucent black, so
// they darken what lies beneath: 0x14000000 has alpha 20 of 255, about 8 percent.
constexpr uint32_t kBackground = 0xFFF3F3F6;
constexpr uint32_t kTitleBand = 0xFFFAFAFC;
constexpr uint32_t kSeparator = 0x12000000;
constexpr uint32_t kCard = 0xFFFFFFFF;
constexpr uint32_t kCardBorder = 0x14000000;
constexpr uint32_t kInk = 0xFF141418;
constexpr uint32_t kSecondaryInk = 0xFF42424A;
constexpr uint32_t kHintInk = 0xFF5E5E68;
constexpr uint32_t kControlBorder = 0x33000000;
constexpr uint32_t kHoverFill = 0xFFEDEDF2;
constexpr uint32_t kDarkMark = 0xFF1B1B1F;
constexpr uint32_t kWhite = 0xFFFFFFFF;

void Line(Gdiplus::Graphics& graphics, const Gdiplus::Pen& pen, float x1, float y1, float x2,
          float y2) {
    graphics.DrawLine(&pen, x1, y1, x2, y2);
}

// The shape is square, with size as both width and height. The pen is centred on the path, so half
// of the line width falls outside it.
void RoundedOutline(Gdiplus::Graphics& graphics, float x, float y, float size, float radius,
                    uint32_t color, float width) {
    Gdiplus::GraphicsPath path;
    AddRoundRectPath(path, Gdiplus::RectF(x, y, size, size), radius);
    Gdiplus::Pen pen(ArgbColor(color), width);
    graphics.DrawPath(&pen, &path);
}

void PaintCloseCross(Gdiplus::Graphics& graphics, const SettingsDialogState& state) {
    if (state.hotItem == ItemClose || state.pressedItem == ItemClose) {
        // The press shade is the same red with more alpha, 0x30 against 0x22. It stays when the
        // pointer slides off with the button held, since pressedItem changes on button events and
        // not on moves.
        const uint32_t fill = state.pressedItem == ItemClose ? 0x30E81123 : 0x22E81123;
        FillRoundRect(graphics, kCloseRect, 6, fill, 0, 0);
    }
    Gdiplus::Pen pen(ArgbColor(kInk), 1.6f);
    pen.SetStartCap(Gdiplus::LineCapRound);
    pen.SetEndCap(Gdiplus::LineCapRound);
    // The two strokes cross at (514, 25), the centre of kCloseRect. Their coordinates are fixed,
    // so they must be changed along with that rectangle.
    Line(graphics, pen, 508, 19, 520, 31);
    Line(graphics, pen, 508, 31, 520, 19);
}

void PaintTile(Gdiplus::Graphics& graphics, const SettingsDialogState& state, int index,
               uint32_t theme) {
    const RECT tile = TileRect(index);
    const float cx = static_cast<float>(tile.left + 20);
    const float cy = static_cast<float>(tile.top + 20);
    const bool custom = index == kThemePresetCount;
    // The custom tile has two looks: a plus sign while the current theme is a preset, otherwise
    // the user's own colour with a pipette.
    const bool addTile = custom && IsPresetColor(state.currentTheme);

    if (addTile) {
        const uint32_t fill = state.hotItem == ItemCustomColor ? kHoverFill : kWhite;
        FillRoundRect(graphics, tile, 8, fill, kControlBorder, 1);
        Gdiplus::Pen pen(ArgbColor(kSecondaryInk), 1.8f);
        Line(graphics, pen, cx - 7, cy, cx + 7, cy);
        Line(graphics, pen, cx, cy - 7, cx, cy + 7);
    } else {
        const uint32_t color = custom ? state.currentTheme : ThemePresets[index].color;
        // The custom tile gets here only when the current theme is no preset, so it is then the
        // selected one without a comparison.
        const bool selected = custom || color == state.currentTheme;
        const SettingsItem item = custom ? ItemCustomColor : ItemPreset + index;
        FillRoundRect(graphics, tile, 8, color, 0, 0);
        const float left = static_cast<float>(tile.left);
        const float top = static_cast<float>(tile.top);
        if (selected) {
            // The ring lies 3 pixels outside the tile, hence a side of 40 + 2 * 3 = 46 and a
            // radius of 8 + 3 = 11. With half of the 2.6 pen added it reaches 4.3 pixels out,
            // within the 6 pixels that ItemInvalidationRect adds; a wider ring could leave traces.
            RoundedOutline(graphics, left - 3, top - 3, 46, 11, theme, 2.6f);
        } else if (state.hotItem == item) {
            RoundedOutline(graphics, left - 2, top - 2, 44, 10, kControlBorder, 1.5f);
        }
        if (custom) {
            // A pipette: the tile holds a colour of the user's own.
            Gdiplus::Pen pen(ArgbColor(IsLightColor(color) ? 0x99000000 : 0x99FFFFFF), 1.8f);
            Line(graphics, pen, cx - 5, cy + 5, cx + 5, cy - 5);
            Line(graphics, pen, cx + 2, cy - 8, cx + 8, cy - 2);
        }
    }

    const wchar_t* name = custom ? L"自定义…" : ThemePresets[index].name;
    // The strip is 6 + 40 + 30 = 76 pixels wide while tiles start 50 apart, so neighbouring strips
    // overlap and a long name can run into the next. It ends at 162, like the clickable area from
    // TileHitRect.
    const RECT nameRect{tile.left - 6, 144, tile.right + 30, 162};
    DrawTextInRect(graphics, name, state.smallFont.get(), nameRect, kSecondaryInk, 0);
}

void PaintCheckBox(Gdiplus::Graphics& graphics, const RECT& box, bool ticked, bool hot,
                   uint32_t theme) {
    if (ticked) {
        FillRoundRect(graphics, box, 5, theme, 0, 0);
        // The tick turns dark on a light theme, where a white one would hardly show.
        Gdiplus::Pen pen(ArgbColor(IsLightColor(theme) ? kDarkMark : kWhite), 2);
        pen.SetStartCap(Gdiplus::LineCapRound);
        pen.SetEndCap(Gdiplus::LineCapRound);
        const float x = static_cast<float>(box.left), y = static_cast<float>(box.top);
        // Both strokes meet at (8, 14) inside the 20 pixel box. Offsets count from the box's
        // corner, so both check boxes can share this code.
        Line(graphics, pen, x + 4.5f, y + 10, x + 8, y + 14);
        Line(graphics, pen, x + 8, y + 14, x + 15, y + 5.5f);
    } else {
        FillRoundRect(graphics, box, 5, hot ? kHoverFill : kWhite, kControlBorder, 1);
    }
}

// A choice of the board's card: its name on a chip, ringed in the theme colour when chosen.
void PaintChip(Gdiplus::Graphics& graphics, const SettingsDialogState& state, SettingsItem item,
               const RECT& rect, const wchar_t* name, bool chosen, uint32_t theme) {
    const uint32_t fill = state.hotItem == item ? kHoverFill : kWhite;
    // Border and text colour mark the choice while the fill marks hover, so a chip can show both
    // at once.
    FillRoundRect(graphics, rect, 6, fill, chosen ? theme : kControlBorder, chosen ? 2.0f : 1.0f);
    DrawTextInRect(graphics, name, state.smallFont.get(), rect, chosen ? kInk : kSecondaryInk, 1);
}

void PaintBoardCard(Gdiplus::Graphics& graphics, const SettingsDialogState& state, uint32_t theme) {
    // The position of a name is its stored value: ActivateItem saves the chip's index as
    // boardColor or boardPattern. Reordering these names would give saved values a different
    // label.
    static const wchar_t* const kColors[kBoardChoiceCount] = {L"白色", L"黑色", L"墨绿"};
    static const wchar_t* const kPatterns[kBoardChoiceCount] = {L"空白", L"方格", L"横线"};
    FillRoundRect(graphics, kBoardCardRect, 10, kCard, kCardBorder, 1);
    DrawTextInRect(graphics, L"白板", state.bodyFont.get(), RECT{34, 304, 90, 344}, kInk, 0);
    for (int i = 0; i < kBoardChoiceCount; ++i) {
        PaintChip(graphics, state, ItemBoardColor + i, BoardColorRect(i), kColors[i],
                  state.boardColor == i, theme);
        PaintChip(graphics, state, ItemBoardPattern + i, BoardPatternRect(i), kPatterns[i],
                  state.boardPattern == i, theme);
    }
}

void PaintButtons(Gdiplus::Graphics& graphics, const SettingsDialogState& state, uint32_t theme) {
    uint32_t cancelFill = kWhite;
    // Press is tested before hover, because a button being pressed is normally hovered as well.
    if (state.pressedItem == ItemCancel) {
        cancelFill = 0x40000000;
    } else if (state.hotItem == ItemCancel) {
        cancelFill = kHoverFill;
    }
    FillRoundRect(graphics, kCancelRect, 6, cancelFill, kControlBorder, 1);
    DrawTextInRect(graphics, L"关闭", state.bodyFont.get(), kCancelRect, kInk, 1);

    uint32_t saveFill = theme;
    if (state.pressedItem == ItemSave) {
        saveFill = ScaleColor(theme, 0.85f);
    } else if (state.hotItem == ItemSave) {
        saveFill = ScaleColor(theme, 0.92f);
    }
    FillRoundRect(graphics, kSaveRect, 6, saveFill, 0, 0);
    DrawTextInRect(graphics, L"保存", state.bodyFont.get(), kSaveRect,
                   IsLightColor(theme) ? kInk : kWhite, 1);
}

}  // namespace

void PaintSettings(Gdiplus::Graphics& graphics, const SettingsDialogState& state) {
    // Read once, so that every accent in this paint has the same colour.
    const uint32_t theme = ThemeColor();
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);

    // An opaque fill of the full client area is needed: a reused back buffer still holds the
    // previous picture.
    FillRoundRect(graphics, RECT{0, 0, kSettingsWidth, kSettingsHeight}, 0, kBackground, 0, 0);
    FillRoundRect(graphics, RECT{0, 0, kSettingsWidth, 50}, 0, kTitleBand, 0, 0);
    {
        Gdiplus::Pen separator(ArgbColor(kSeparator), 1);
        Line(graphics, separator, 0, 49.5f, kSettingsWidth, 49.5f);
    }
    FillRoundRect(graphics, RECT{16, 56, 524, 206}, 10, kCard, kCardBorder, 1);
    FillRoundRect(graphics, RECT{16, 218, 524, 296}, 10, kCard, kCardBorder, 1);

    DrawTextInRect(graphics, L"设置", state.titleFont.get(), RECT{34, 6, 300, 50}, kInk, 0);
    PaintCloseCross(graphics, state);

    DrawTextInRect(graphics, L"主题色", state.bodyFont.get(), RECT{34, 68, 200, 92}, kInk, 0);
    // The last index is the custom tile, which has no entry in ThemePresets.
    for (int i = 0; i <= kThemePresetCount; ++i)
        PaintTile(graphics, state, i, theme);
    DrawTextInRect(graphics, L"当前主题色：" + FormatColorHex(state.currentTheme),
                   state.smallFont.get(), RECT{34, 170, 540, 192}, kSecondaryInk, 0);

    // An unticked box shows hover while the pointer is anywhere in its row, since the item's hit
    // area is kAutostartRect and not the box.
    PaintCheckBox(graphics, kCheckBoxRect, state.autostartBox, state.hotItem == ItemAutostart,
                  theme);
    DrawTextInRect(graphics, L"开机自动启动", state.bodyFont.get(), RECT{66, 231, 506, 261}, kInk,
                   0);
    DrawTextInRect(graphics, L"默认打开。勾掉之后写注册表的值会一起清掉。", state.smallFont.get(),
                   RECT{66, 256, 506, 276}, kHintInk, 0);

    PaintCheckBox(graphics, kPalmBoxRect, state.palmEraserBox, state.hotItem == ItemPalmEraser,
                  theme);
    DrawTextInRect(graphics, L"手掌擦除", state.bodyFont.get(), RECT{62, 358, 180, 388}, kInk, 0);

    PaintBoardCard(graphics, state, theme);
    PaintButtons(graphics, state, theme);
}

}  // namespace tpt

/*
 * Maps points to items and items to pixel areas: HitTestItem finds what lies under the pointer,
 * and ItemInvalidationRect tells what to repaint for an item. Both use the same rectangle
 * functions for tiles and chips, so moving one of these shifts its clicks and its repaints
 * together. Grouped items are numbered as a base plus an index, and the range tests must pass
 * before the base is subtracted.
 */
#include "tool/settings/SettingsLayout.h"

namespace tpt {

namespace {

constexpr int kTileLeft = 34;
constexpr int kTilePitch = 50;
constexpr int kTileTop = 102;
constexpr int kTileBottom = 142;
constexpr int kTileHitBottom = 162;
constexpr int kTileSize = 40;
constexpr int kInvalidationMargin = 6;
constexpr int kChipTop = 311;
constexpr int kChipBottom = 337;
constexpr int kChipWidth = 54;
constexpr int kChipPitch = 58;
constexpr int kColorChipsLeft = 92;
constexpr int kPatternChipsLeft = 290;

// Colour chip 2 spans x from 92 + 58 * 2 = 208 to 262, which ends before the first pattern chip at
// 290.
RECT Chip(int left, int index) noexcept {
    const int x = left + kChipPitch * index;
    return RECT{x, kChipTop, x + kChipWidth, kChipBottom};
}

// Right and bottom edges are exclusive, so two rectangles that share an edge never both claim a
// point.
bool Contains(const RECT& rect, int x, int y) noexcept {
    return rect.left <= x && x < rect.right && rect.top <= y && y < rect.bottom;
}

SettingsItem TileItem(int index) noexcept {
    return index == kThemePresetCount ? ItemCustomColor : ItemPreset + index;
}

}  // namespace

// Tile 1 runs from x = 34 + 50 = 84 to 124, which leaves a gap of 10 pixels before tile 2 at 134.
RECT TileRect(int index) noexcept {
    const int left = kTileLeft + kTilePitch * index;
    return RECT{left, kTileTop, left + kTileSize, kTileBottom};
}

RECT TileHitRect(int index) noexcept {
    RECT rect = TileRect(index);
    rect.bottom = kTileHitBottom;
    return rect;
}

RECT BoardColorRect(int index) noexcept {
    return Chip(kColorChipsLeft, index);
}

RECT BoardPatternRect(int index) noexcept {
    return Chip(kPatternChipsLeft, index);
}

bool IsBoardColorItem(SettingsItem item) noexcept {
    return item >= ItemBoardColor && item < ItemBoardColor + kBoardChoiceCount;
}

bool IsBoardPatternItem(SettingsItem item) noexcept {
    return item >= ItemBoardPattern && item < ItemBoardPattern + kBoardChoiceCount;
}

bool IsPresetItem(SettingsItem item) noexcept {
    return item >= ItemPreset && item < ItemPreset + kThemePresetCount;
}

SettingsItem HitTestItem(int x, int y) noexcept {
    if (Contains(kCloseRect, x, y))
        return ItemClose;
    if (Contains(kSaveRect, x, y))
        return ItemSave;
    if (Contains(kCancelRect, x, y))
        return ItemCancel;
    if (Contains(kAutostartRect, x, y))
        return ItemAutostart;
    if (Contains(kPalmEraserRect, x, y))
        return ItemPalmEraser;
    // Runs one past the last preset, so that the custom colour tile is tested too.
    for (int i = 0; i <= kThemePresetCount; ++i) {
        if (Contains(TileHitRect(i), x, y))
            return TileItem(i);
    }
    for (int i = 0; i < kBoardChoiceCount; ++i) {
        if (Contains(BoardColorRect(i), x, y))
            return ItemBoardColor + i;
        if (Contains(BoardPatternRect(i), x, y))
            return ItemBoardPattern + i;
    }
    return ItemNone;
}

bool ItemInvalidationRect(SettingsItem item, RECT& rect) noexcept {
    switch (item) {
        case ItemClose:
            rect = kCloseRect;
            break;
        case ItemSave:
            rect = kSaveRect;
            break;
        case ItemCancel:
            rect = kCancelRect;
            break;
        case ItemAutostart:
            rect = kAutostartRect;
            break;
        case ItemPalmEraser:
            rect = kPalmEraserRect;
            break;
        case ItemCustomColor:
            // The drawn tile is enough here, without the name below it: hovering changes the
            // tile's look but not its name.
            rect = TileRect(kThemePresetCount);
            break;
        default:
            if (IsBoardColorItem(item)) {
                rect = BoardColorRect(item - ItemBoardColor);
            } else if (IsBoardPatternItem(item)) {
                rect = BoardPatternRect(item - ItemBoardPattern);
            } else if (IsPresetItem(item)) {
                rect = TileRect(item - ItemPreset);
            } else {
                // rect has not been set on this path, so callers must check the result before
                // using it.
                return false;
            }
            break;
    }
    ::InflateRect(&rect, kInvalidationMargin, kInvalidationMargin);
    return true;
}

}  // namespace tpt

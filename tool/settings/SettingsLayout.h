#pragma once
// Fixed pixel layout of the settings window and its clickable items.

#include <windows.h>

#include "tool/settings/ThemePresets.h"

namespace tpt {

using SettingsItem = int;
inline constexpr SettingsItem ItemNone = 0;
inline constexpr SettingsItem ItemClose = 1;
inline constexpr SettingsItem ItemSave = 2;
inline constexpr SettingsItem ItemCancel = 3;
inline constexpr SettingsItem ItemAutostart = 4;
inline constexpr SettingsItem ItemCustomColor = 5;
inline constexpr SettingsItem ItemPalmEraser = 7;
inline constexpr SettingsItem ItemPreset = 100;        // + preset index
inline constexpr SettingsItem ItemBoardColor = 200;    // + BoardColor
inline constexpr SettingsItem ItemBoardPattern = 210;  // + BoardPattern
inline constexpr int kBoardChoiceCount = 3;

inline constexpr int kSettingsWidth = 540;
inline constexpr int kSettingsHeight = 420;
// Rows 0..49 are the title band; the window is dragged by it.
inline constexpr int kTitleBandBottom = 49;

inline constexpr RECT kCloseRect{492, 4, 536, 46};
inline constexpr RECT kSaveRect{410, 354, 506, 392};
inline constexpr RECT kCancelRect{302, 354, 398, 392};
inline constexpr RECT kAutostartRect{16, 222, 524, 292};
inline constexpr RECT kCheckBoxRect{34, 236, 54, 256};
// The palm eraser's switch, left of the buttons: the whole row and its box.
inline constexpr RECT kPalmEraserRect{16, 350, 180, 396};
inline constexpr RECT kPalmBoxRect{34, 363, 54, 383};
// The board's card: its ground colours, then its patterns, as chips in one row.
inline constexpr RECT kBoardCardRect{16, 304, 524, 344};

// The chip of the board's colour or pattern i (0..kBoardChoiceCount-1).
RECT BoardColorRect(int index) noexcept;
RECT BoardPatternRect(int index) noexcept;
bool IsBoardColorItem(SettingsItem item) noexcept;
bool IsBoardPatternItem(SettingsItem item) noexcept;

// Tile i (0..kThemePresetCount; the last one is the custom colour) as drawn: 40 x 40.
RECT TileRect(int index) noexcept;
// Tile i's clickable area: the tile and the name below it.
RECT TileHitRect(int index) noexcept;

bool IsPresetItem(SettingsItem item) noexcept;
SettingsItem HitTestItem(int x, int y) noexcept;
// The drawn shape of an item grown by 6 pixels (its hover ring and press fill
// reach beyond the shape); false for ItemNone and values that name no item.
bool ItemInvalidationRect(SettingsItem item, RECT& rect) noexcept;

}  // namespace tpt

/*
 * Turns pointer and key input into a pending set of choices and writes them to the settings record
 * on save. A click is a press and a release on the same item and ends in ActivateItem; Enter and
 * Escape go straight to saving and cancelling. The theme does not wait: PickTheme applies it
 * process-wide at once, so cancelling has to put the opening colour back. Repainting is requested
 * through invalidation, and both that and closing are skipped while hwnd is null.
 */
#include "tool/settings/SettingsDialogState.h"

#include "tool/settings/SettingsDialogServices.h"

namespace tpt {

namespace {

// COLORREF keeps red in the low byte where ARGB keeps blue, so the channels swap and alpha is
// dropped: 0xFF112233 becomes 0x00332211.
constexpr COLORREF ToColorRef(uint32_t argb) noexcept {
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

constexpr uint32_t OpaqueFromColorRef(COLORREF color) noexcept {
    return 0xFF000000u | (static_cast<uint32_t>(GetRValue(color)) << 16) |
           (static_cast<uint32_t>(GetGValue(color)) << 8) | GetBValue(color);
}

}  // namespace

SettingsDialogState::SettingsDialogState(Settings& settings, bool autostartRegistered) noexcept
    : settings(settings),
      themeAtOpening(settings.themeColor),
      autostartAtOpening(autostartRegistered),
      currentTheme(settings.themeColor),
      autostartBox(autostartRegistered),
      palmEraserBox(settings.palmEraser),
      boardColor(settings.boardColor),
      boardPattern(settings.boardPattern) {}

void SettingsDialogState::MouseMove(int x, int y) noexcept {
    const SettingsItem item = HitTestItem(x, y);
    // Moves within one item stop here, so no repaint is requested until the hovered item changes.
    if (item == hotItem)
        return;
    const SettingsItem old = hotItem;
    hotItem = item;
    InvalidateItem(old);
    InvalidateItem(item);
}

SettingsItem SettingsDialogState::ButtonDown(int x, int y) noexcept {
    const SettingsItem item = HitTestItem(x, y);
    pressedItem = item;
    InvalidateItem(item);
    return item;
}

void SettingsDialogState::ButtonUp(int x, int y) noexcept {
    const SettingsItem item = HitTestItem(x, y);
    const SettingsItem previous = pressedItem;
    // Cleared before ActivateItem, because that may open a modal dialog or destroy the window, and
    // the item must not look pressed meanwhile.
    pressedItem = ItemNone;
    InvalidateItem(previous);
    if (item != ItemNone && item == previous)
        ActivateItem(item);
}

void SettingsDialogState::MouseLeave() noexcept {
    const SettingsItem old = hotItem;
    hotItem = ItemNone;
    // Lets the next mouse move ask for leave tracking again; a tracking request ends once its
    // WM_MOUSELEAVE has been sent.
    tracking = false;
    InvalidateItem(old);
}

bool SettingsDialogState::KeyDown(WPARAM key) noexcept {
    if (key == VK_RETURN) {
        SaveAndClose();
        return true;
    }
    if (key == VK_ESCAPE) {
        CancelAndClose();
        return true;
    }
    return false;
}

void SettingsDialogState::ActivateItem(SettingsItem item) noexcept {
    if (IsPresetItem(item)) {
        PickTheme(ThemePresets[item - ItemPreset].color);
        return;
    }
    if (IsBoardColorItem(item) || IsBoardPatternItem(item)) {
        if (IsBoardColorItem(item))
            boardColor = item - ItemBoardColor;
        else
            boardPattern = item - ItemBoardPattern;
        InvalidateAll();
        return;
    }
    switch (item) {
        case ItemCustomColor: {
            const auto& choose = CurrentSettingsDialogServices().chooseColor;
            COLORREF chosen = 0;
            if (choose && choose(hwnd, ToColorRef(currentTheme), CustomColors(), chosen)) {
                PickTheme(OpaqueFromColorRef(chosen));
            }
            break;
        }
        case ItemAutostart:
            autostartBox = !autostartBox;
            InvalidateAll();
            break;
        case ItemPalmEraser:
            palmEraserBox = !palmEraserBox;
            InvalidateItem(ItemPalmEraser);
            break;
        case ItemSave:
            SaveAndClose();
            break;
        case ItemClose:
        case ItemCancel:
            CancelAndClose();
            break;
        default:
            break;
    }
}

void SettingsDialogState::PickTheme(uint32_t color) noexcept {
    currentTheme = color;
    SetThemeColor(currentTheme);
    InvalidateAll();
}

void SettingsDialogState::SaveAndClose() noexcept {
    settings.themeColor = currentTheme;
    if (autostartBox != autostartAtOpening) {
        if (SetAutostartAndRecord(autostartBox)) {
            autostartChanged = true;
        } else {
            const auto& warn = CurrentSettingsDialogServices().showAutostartWarning;
            if (warn)
                warn(hwnd);
        }
    }
    SettingsKeys keys = SettingsKeys::Theme | SettingsKeys::BoardColor | SettingsKeys::BoardPattern;
    // This key joins the save only when the box differs from the record; the theme and board keys
    // are written on every save.
    if (palmEraserBox != settings.palmEraser) {
        settings.palmEraser = palmEraserBox;
        keys = keys | SettingsKeys::PalmEraser;
    }
    settings.boardColor = boardColor;
    settings.boardPattern = boardPattern;
    SaveSettings(settings, keys);
    // Compared with the colour at opening, so picking another colour and then returning to the
    // first counts as no change.
    themeChanged = currentTheme != themeAtOpening;
    if (hwnd)
        ::DestroyWindow(hwnd);
}

void SettingsDialogState::CancelAndClose() noexcept {
    // Only the theme needs undoing: the other picks live in this state and have not been copied to
    // the record.
    SetThemeColor(themeAtOpening);
    settings.themeColor = themeAtOpening;
    if (hwnd)
        ::DestroyWindow(hwnd);
}

void SettingsDialogState::InvalidateItem(SettingsItem item) const noexcept {
    RECT rect;
    if (hwnd && ItemInvalidationRect(item, rect))
        ::InvalidateRect(hwnd, &rect, FALSE);
}

void SettingsDialogState::InvalidateAll() const noexcept {
    if (hwnd)
        ::InvalidateRect(hwnd, nullptr, FALSE);
}

}  // namespace tpt

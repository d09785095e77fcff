#pragma once
// Everything one open settings window knows: the picks made so far, the
// result, the hover and press states, and the resources its painting owns.
// The transitions work without a window (hwnd null), which is how they are
// tested; with a window they also repaint what changed and close it.

#include <windows.h>

#include <cstdint>
#include <memory>

#include "common/Paint.h"
#include "common/Settings.h"
#include "tool/settings/BackBuffer.h"
#include "tool/settings/SettingsLayout.h"

namespace tpt {

struct SettingsDialogState {
    SettingsDialogState(Settings& settings, bool autostartRegistered) noexcept;
    SettingsDialogState(const SettingsDialogState&) = delete;
    SettingsDialogState& operator=(const SettingsDialogState&) = delete;

    // Pointer input in client coordinates.
    void MouseMove(int x, int y) noexcept;
    // The item pressed; ItemNone means an empty spot, which drags the window.
    SettingsItem ButtonDown(int x, int y) noexcept;
    void ButtonUp(int x, int y) noexcept;
    void MouseLeave() noexcept;
    // Enter saves, Escape cancels; false for every other key.
    bool KeyDown(WPARAM key) noexcept;

    void ActivateItem(SettingsItem item) noexcept;
    // Previews a theme colour process-wide.
    void PickTheme(uint32_t color) noexcept;
    void SaveAndClose() noexcept;
    void CancelAndClose() noexcept;

    void InvalidateItem(SettingsItem item) const noexcept;
    void InvalidateAll() const noexcept;

    Settings& settings;
    uint32_t themeAtOpening;
    bool autostartAtOpening;
    uint32_t currentTheme;
    bool autostartBox;
    // The palm eraser's switch as shown; written to the record on save.
    bool palmEraserBox;
    // The board's look as picked; saved with 保存.
    int32_t boardColor;
    int32_t boardPattern;
    bool themeChanged = false;
    bool autostartChanged = false;
    SettingsItem hotItem = ItemNone;
    SettingsItem pressedItem = ItemNone;
    bool tracking = false;
    HWND hwnd = nullptr;
    std::unique_ptr<Gdiplus::Font> titleFont;
    std::unique_ptr<Gdiplus::Font> bodyFont;
    std::unique_ptr<Gdiplus::Font> smallFont;
    BackBuffer backBuffer;
};

}  // namespace tpt

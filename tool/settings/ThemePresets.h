#pragma once
// The eight theme colours offered as tiles in the settings window.

#include <cstdint>

namespace tpt {

struct ThemePreset {
    const wchar_t* name;
    uint32_t color;
};

inline constexpr int kThemePresetCount = 8;
extern const ThemePreset ThemePresets[kThemePresetCount];

// True when the colour is exactly one of the presets (alpha included).
bool IsPresetColor(uint32_t color) noexcept;

}  // namespace tpt

/*
 * Holds the palette as pairs of display name and opaque ARGB value, and looks a colour up by
 * scanning for an equal value.
 */
#include "tool/settings/ThemePresets.h"

namespace tpt {

const ThemePreset ThemePresets[kThemePresetCount] = {
    {L"橘", 0xFFFF8A1E}, {L"蓝", 0xFF2D7FF9}, {L"绿", 0xFF28C76F}, {L"红", 0xFFFF3B30},
    {L"紫", 0xFF8B5CF6}, {L"青", 0xFF22C3D6}, {L"粉", 0xFFFF4D8D}, {L"石墨", 0xFF4B5563},
};

bool IsPresetColor(uint32_t color) noexcept {
    for (const ThemePreset& preset : ThemePresets) {
        if (preset.color == color)
            return true;
    }
    return false;
}

}  // namespace tpt

#pragma once
// Draws the whole settings window for one state.

#include "common/Paint.h"
#include "tool/settings/SettingsDialogState.h"

namespace tpt {

// Paints the 540 x 420 client area. The accent is the process-wide theme
// colour, which is the state's current pick while the window is open.
void PaintSettings(Gdiplus::Graphics& graphics, const SettingsDialogState& state);

}  // namespace tpt

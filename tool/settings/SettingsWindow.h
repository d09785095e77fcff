#pragma once
// The settings window: theme colour presets, a custom colour and the
// autostart check box, run modally on the calling thread.

#include <windows.h>

#include "common/Settings.h"

namespace tpt {

struct SettingsResult {
    bool themeChanged = false;
    bool autostartChanged = false;
};

extern const wchar_t kSettingsWindowClass[];  // TamberPptToolSettings
extern const wchar_t kSettingsWindowTitle[];  // Tamber PPT tool 设置

// Opens the window centred in the work area and returns once it is gone.
// Saving updates `settings` and writes config.ini; closing in any other way
// restores the theme colour of the moment of opening. The loop serves every
// window of the thread; a quit request ends it at once (nothing is saved)
// and is posted again for the caller's loop.
SettingsResult RunSettingsWindow(HWND owner, Settings& settings);

// The settings window open in this session, if any, brought to the front; false
// when none is open.
bool BringSettingsWindowToFront();

}  // namespace tpt

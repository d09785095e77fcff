#pragma once
// The two modal pieces the settings window opens: the system colour dialog
// and the warning shown when autostart cannot be changed. They sit behind
// one replaceable record so that the window can be driven to the end of a
// save or a custom-colour pick without a modal dialog waiting for a person.

#include <windows.h>

#include <functional>

namespace tpt {

inline constexpr int kCustomColorCount = 16;

struct SettingsDialogServices {
    // Asks for a colour starting at `initial`; true and `chosen` set when the
    // user confirmed one. `customColors` is the process-wide array of 16.
    std::function<bool(HWND owner, COLORREF initial, COLORREF* customColors, COLORREF& chosen)>
        chooseColor;
    std::function<void(HWND owner)> showAutostartWarning;
};

extern const wchar_t kAutostartWarningText[];
extern const wchar_t kAutostartWarningCaption[];

// The services the settings window uses; initially the real dialogs.
SettingsDialogServices& CurrentSettingsDialogServices();
// The real dialogs.
bool ChooseColorWithDialog(HWND owner, COLORREF initial, COLORREF* customColors, COLORREF& chosen);
void ShowAutostartWarningBox(HWND owner);
// The colour dialog's custom colours, kept for the life of the process.
COLORREF* CustomColors() noexcept;

}  // namespace tpt

#pragma once
// Names both programs (and their tests) rely on: the resident program's
// control window and the messages it takes, its single-instance mutex and the
// files of the program folder and of the update site.

#include <windows.h>

namespace tpt {

// The hidden control window of the resident program; the updater finds it to
// ask the program to close, a second instance to open the settings.
inline constexpr wchar_t kControlWindowClass[] = L"TamberPptToolCtrl";
inline constexpr wchar_t kSingleInstanceMutex[] = L"Local\\TamberPptTool_SingleInstance";

// Messages of the control window.
inline constexpr UINT WM_TRAY_CALLBACK = WM_APP + 0x14;    // 0x8014, from the notification area
inline constexpr UINT WM_OPEN_SETTINGS = WM_APP + 0x15;    // 0x8015, from a second instance
inline constexpr UINT WM_UPDATE_READY = WM_APP + 0x16;     // 0x8016, from the update check
inline constexpr UINT WM_POSITION_REPORT = WM_APP + 0x17;  // 0x8017, from the poller thread
// 0x8018, from a --keymode start: the key mode in config.ini changed. It carries no
// value; the program reads the file.
inline constexpr UINT WM_KEYMODE_CHANGED = WM_APP + 0x18;

// Files of the program folder and of the update site.
inline constexpr wchar_t kProgramFileName[] = L"TamberPptTool.exe";
inline constexpr wchar_t kUpdaterFileName[] = L"Update.exe";
inline constexpr wchar_t kVersionFileName[] = L"v.txt";

}  // namespace tpt

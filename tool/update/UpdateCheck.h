#pragma once
// The one-shot update check of the resident program and the start of the
// updater next to it.

#include <windows.h>

#include <string>

#include "common/ProgramNames.h"

namespace tpt {

// The update site's base URL built into this program (https, ending in "/").
const wchar_t* UpdateBaseUrl() noexcept;

// Thread body: fetches the site's v.txt and, when it is newer than the local
// one, records its text and posts WM_UPDATE_READY to controlWindow. Silent on
// every failure. Runs on a thread that may be detached at shutdown.
void RunUpdateCheck(HWND controlWindow) noexcept;

// Same, against another base URL (tests point it at a loopback site).
void RunUpdateCheckAt(HWND controlWindow, const std::wstring& baseUrl) noexcept;

// Starts Update.exe from the program folder when it is there.
void LaunchUpdater() noexcept;

// A copy of the newer version's text, taken under updateLock; empty until an
// update was found.
std::wstring PendingUpdateText();

}  // namespace tpt

#pragma once
// The one-shot update check of the resident program and the start of the
// updater next to it.

#include <windows.h>

#include <string>

#include "common/ProgramNames.h"

namespace tpt {

// The update site's base URL built into this program (https, ending in "/").
const wchar_t* UpdateBaseUrl() noexcept;
// The publisher key built into this program (128 hex digits), or empty.
const char* UpdatePublicKey() noexcept;

// Thread body: fetches the site's v.txt and, when it is newer than the local
// one and its check record is one the updater accepts (signed with the
// publisher key; with digest and size when the build has none), records its
// text and posts WM_UPDATE_READY to controlWindow. Silent on every failure.
// Runs on a thread that may be detached at shutdown.
void RunUpdateCheck(HWND controlWindow) noexcept;

// Same, against another site and key (tests point it at a loopback site).
void RunUpdateCheckAt(HWND controlWindow, const std::wstring& baseUrl,
                      const std::string& publicKey) noexcept;

// Starts Update.exe from the program folder when it is there.
void LaunchUpdater() noexcept;

// A copy of the newer version's text, taken under updateLock; empty until an
// update was found.
std::wstring PendingUpdateText();

// Keeps the updater's window off a running slide show: an update found while
// a show is tracked starts the updater once that show is gone. User-interface
// thread only.
class UpdaterLaunchGate {
  public:
    explicit UpdaterLaunchGate(void (*launch)() noexcept = &LaunchUpdater) noexcept;
    // WM_UPDATE_READY with a pending update: starts the updater now, or
    // after the show when one is tracked.
    void OnUpdateReady(bool showTracked) noexcept;
    // No show is tracked (any more): starts an updater that was held back.
    void OnShowGone() noexcept;
    bool waiting() const noexcept { return waiting_; }

  private:
    void (*launch_)() noexcept;
    bool waiting_ = false;
};

}  // namespace tpt

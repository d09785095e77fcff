/*
 * Checks the update site for a newer version and starts the updater, at once or after a running
 * show. The check stores the version text in PendingUpdate and only then posts WM_UPDATE_READY, so
 * the receiving thread can fetch it with PendingUpdateText. UpdaterLaunchGate keeps a single flag
 * for an updater that has to wait, and starts it when the show is gone.
 */
#include "tool/update/UpdateCheck.h"

#include <shellapi.h>

#include "common/HttpFetch.h"
#include "common/Log.h"
#include "common/UpdateRecord.h"
#include "common/Version.h"
#include "tool/update/PendingUpdate.h"

#ifndef TPT_UPDATE_BASE_URL
#error "TPT_UPDATE_BASE_URL must come from the UpdateBaseUrl build setting"
#endif
#ifndef TPT_UPDATE_PUBLIC_KEY
#error "TPT_UPDATE_PUBLIC_KEY must come from the UpdatePublicKey build setting"
#endif

namespace tpt {

namespace {
constexpr int kCheckTimeoutMs = 5000;
}

const wchar_t* UpdateBaseUrl() noexcept {
    // Joining the setting to a wide literal makes the whole literal wide, so the setting itself
    // can be a plain one.
    return L"" TPT_UPDATE_BASE_URL;
}

const char* UpdatePublicKey() noexcept {
    return TPT_UPDATE_PUBLIC_KEY;
}

void RunUpdateCheck(HWND controlWindow) noexcept {
    RunUpdateCheckAt(controlWindow, UpdateBaseUrl(), UpdatePublicKey());
}

void RunUpdateCheckAt(HWND controlWindow, const std::wstring& baseUrl,
                      const std::string& publicKey) noexcept {
    // The function is noexcept, so an exception that got past this block would end the whole
    // program, not just the check.
    try {
        std::wstring body;
        std::wstring error;
        if (!HttpGetText(baseUrl + kVersionFileName, body, error, kCheckTimeoutMs,
                         kVersionTextLimit)) {
            Log::Write(L"update check: " + baseUrl + kVersionFileName + L" not read: " + error);
            return;
        }
        VersionRecord remote = ParseVersion(body);
        if (!remote.valid) {
            Log::Write(L"update check: the site's v.txt holds no version");
            return;
        }
        VersionRecord local;
        // The result only steers the log text; the comparison below uses local either way,
        // including when nothing was recorded.
        const bool recorded = ReadLocalVersion(local);
        const std::wstring versions = L"site " + VersionToText(remote) + L", here " +
                                      (recorded ? VersionToText(local) : L"none recorded");
        if (CompareVersions(remote, local) <= 0) {
            Log::Write(L"update check: up to date (" + versions + L")");
            return;
        }
        // The updater would refuse a record it cannot verify: no window for it.
        UpdateRecord record;
        // The record is checked on the same body the version was parsed from, so the two cannot
        // come from different downloads.
        if (!AcceptUpdateRecord(body, publicKey, record)) {
            Log::Write(L"update check: newer version refused, its check record does not verify (" +
                       versions + L")");
            return;
        }
        Log::Write(L"update check: newer version (" + versions + L")");
        // Must come before the post: the message carries no text, and its receiver may run before
        // this thread goes on.
        PendingUpdate::Instance().Set(VersionToText(remote));
        ::PostMessageW(controlWindow, WM_UPDATE_READY, 0, 0);
    } catch (...) {
        // Out of memory is the only thing that can throw here; the check stays silent.
    }
}

void LaunchUpdater() noexcept {
    try {
        std::wstring folder = ProgramFolder();
        std::wstring file = JoinPath(folder, kUpdaterFileName);
        if (!FileExists(file)) {
            Log::Write(L"updater not started: no " + file);
            return;
        }
        // ShellExecuteW reports success by a value above 32 and an error code otherwise, hence the
        // cast to a number.
        auto result = reinterpret_cast<INT_PTR>(::ShellExecuteW(
            nullptr, L"open", file.c_str(), nullptr, folder.c_str(), SW_SHOWNORMAL));
        Log::Write(result > 32 ? L"updater started"
                               : L"updater not started: ShellExecute gave " +
                                     std::to_wstring(static_cast<long long>(result)));
    } catch (...) {
    }
}

std::wstring PendingUpdateText() {
    return PendingUpdate::Instance().Get();
}

UpdaterLaunchGate::UpdaterLaunchGate(void (*launch)() noexcept) noexcept : launch_(launch) {}

// Repeated calls during one show set the same flag, so they lead to one launch, and only the first
// is logged.
void UpdaterLaunchGate::OnUpdateReady(bool showTracked) noexcept {
    if (showTracked) {
        if (!waiting_)
            Log::Write(L"updater held back until the slide show ends");
        waiting_ = true;
        return;
    }
    // Cleared before launching, so that a later OnShowGone does not start the updater a second
    // time.
    waiting_ = false;
    launch_();
}

void UpdaterLaunchGate::OnShowGone() noexcept {
    if (!waiting_)
        return;
    waiting_ = false;
    launch_();
}

}  // namespace tpt

#include "tool/update/UpdateCheck.h"

#include <shellapi.h>

#include "common/HttpFetch.h"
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
    try {
        std::wstring body;
        std::wstring error;
        if (!HttpGetText(baseUrl + kVersionFileName, body, error, kCheckTimeoutMs,
                         kVersionTextLimit)) {
            return;
        }
        VersionRecord remote = ParseVersion(body);
        if (!remote.valid)
            return;
        VersionRecord local;
        ReadLocalVersion(local);
        if (CompareVersions(remote, local) <= 0)
            return;
        // The updater would refuse a record it cannot verify: no window for it.
        UpdateRecord record;
        if (!AcceptUpdateRecord(body, publicKey, record))
            return;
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
        if (!FileExists(file))
            return;
        ::ShellExecuteW(nullptr, L"open", file.c_str(), nullptr, folder.c_str(), SW_SHOWNORMAL);
    } catch (...) {
    }
}

std::wstring PendingUpdateText() {
    return PendingUpdate::Instance().Get();
}

UpdaterLaunchGate::UpdaterLaunchGate(void (*launch)() noexcept) noexcept : launch_(launch) {}

void UpdaterLaunchGate::OnUpdateReady(bool showTracked) noexcept {
    if (showTracked) {
        waiting_ = true;
        return;
    }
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

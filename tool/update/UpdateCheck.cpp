#include "tool/update/UpdateCheck.h"

#include <shellapi.h>

#include "common/HttpFetch.h"
#include "common/Version.h"
#include "tool/update/PendingUpdate.h"

#ifndef TPT_UPDATE_BASE_URL
#error "TPT_UPDATE_BASE_URL must come from the UpdateBaseUrl build setting"
#endif

namespace tpt {

namespace {
constexpr int kCheckTimeoutMs = 5000;
}

const wchar_t* UpdateBaseUrl() noexcept {
    return L"" TPT_UPDATE_BASE_URL;
}

void RunUpdateCheck(HWND controlWindow) noexcept {
    RunUpdateCheckAt(controlWindow, UpdateBaseUrl());
}

void RunUpdateCheckAt(HWND controlWindow, const std::wstring& baseUrl) noexcept {
    try {
        std::wstring body;
        std::wstring error;
        if (!HttpGetText(baseUrl + L"v.txt", body, error, kCheckTimeoutMs))
            return;
        VersionRecord remote = ParseVersion(body);
        if (!remote.valid)
            return;
        VersionRecord local;
        ReadLocalVersion(local);
        if (CompareVersions(remote, local) <= 0)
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
        std::wstring file = JoinPath(folder, L"Update.exe");
        if (!FileExists(file))
            return;
        ::ShellExecuteW(nullptr, L"open", file.c_str(), nullptr, folder.c_str(), SW_SHOWNORMAL);
    } catch (...) {
    }
}

std::wstring PendingUpdateText() {
    return PendingUpdate::Instance().Get();
}

}  // namespace tpt

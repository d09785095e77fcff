// Update.exe: the updater of Tamber PPT tool.

#include <windows.h>

#include "updater/UpdaterApp.h"

#ifndef TPT_UPDATE_BASE_URL
#error "TPT_UPDATE_BASE_URL must come from the UpdateBaseUrl build setting"
#endif
#ifndef TPT_UPDATE_PUBLIC_KEY
#error "TPT_UPDATE_PUBLIC_KEY must come from the UpdatePublicKey build setting"
#endif

#ifdef TPT_UPDATER_CRASH_POINTS
// Only the test build: TPT_UPDATER_CRASH_AT=<step name> ends the process
// without any clean-up when the update reaches that step, and the elevation
// is what the test sets.
#include <cwchar>

#include "updater/UpdateFiles.h"
#include "updater/UpdateSteps.h"

namespace {

wchar_t crashAt[64] = {};

void CrashAtStep(tpt::UpdateStep step) noexcept {
    if (std::wcscmp(crashAt, tpt::UpdateStepName(step)) == 0)
        ::TerminateProcess(::GetCurrentProcess(), 86);
}

// Only the test build: elevated when TPT_UPDATER_ELEVATED is "1", else not.
// Wine reads every process as elevated, so the tests choose.
bool ElevatedByEnvironment() noexcept {
    wchar_t value[4] = {};
    DWORD n = ::GetEnvironmentVariableW(L"TPT_UPDATER_ELEVATED", value, 4);
    return n == 1 && value[0] == L'1';
}

// Only the test build: with TPT_UPDATER_NO_HARD_LINKS set to "1" no hard link
// can be made, as on FAT32 or exFAT.
bool EnvironmentSaysNoHardLinks() noexcept {
    wchar_t value[4] = {};
    DWORD n = ::GetEnvironmentVariableW(L"TPT_UPDATER_NO_HARD_LINKS", value, 4);
    return n == 1 && value[0] == L'1';
}

bool HardLinkUnlessForbidden(const std::wstring& link, const std::wstring& existing, DWORD& code) {
    if (EnvironmentSaysNoHardLinks()) {
        code = ERROR_NOT_SUPPORTED;
        return false;
    }
    return tpt::MakeHardLink(link, existing, code);
}

void InstallCrashPoint() {
    DWORD n = ::GetEnvironmentVariableW(L"TPT_UPDATER_CRASH_AT", crashAt, 64);
    if (n > 0 && n < 64)
        tpt::SetUpdateStepHook(&CrashAtStep);
}

}  // namespace
#endif

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
#ifdef TPT_UPDATER_CRASH_POINTS
    InstallCrashPoint();
#endif
    tpt::UpdaterBuild build{L"" TPT_UPDATE_BASE_URL, TPT_UPDATE_PUBLIC_KEY};
#ifdef TPT_UPDATER_CRASH_POINTS
    build.isElevated = &ElevatedByEnvironment;
    build.makeLink = &HardLinkUnlessForbidden;
#endif
    return tpt::RunUpdater(instance, build);
}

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
// without any clean-up when the update reaches that step.
#include <cwchar>

#include "updater/UpdateSteps.h"

namespace {

wchar_t crashAt[64] = {};

void CrashAtStep(tpt::UpdateStep step) noexcept {
    if (std::wcscmp(crashAt, tpt::UpdateStepName(step)) == 0)
        ::TerminateProcess(::GetCurrentProcess(), 86);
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
    return tpt::RunUpdater(instance,
                           tpt::UpdaterBuild{L"" TPT_UPDATE_BASE_URL, TPT_UPDATE_PUBLIC_KEY});
}

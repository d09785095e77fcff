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
// without any clean-up when the update reaches that step; TPT_UPDATER_ELEVATED,
// TPT_UPDATER_NO_HARD_LINKS, TPT_UPDATER_FOLDER_SDDL and TPT_UPDATER_PROGRAM_SDDL
// play what Wine cannot give.
#include <sddl.h>

#include <cwchar>
#include <string>

#include "common/ProgramNames.h"
#include "updater/FolderTrust.h"
#include "updater/UpdateFiles.h"
#include "updater/UpdateSteps.h"

namespace {

wchar_t crashAt[64] = {};

void CrashAtStep(tpt::UpdateStep step) noexcept {
    if (std::wcscmp(crashAt, tpt::UpdateStepName(step)) == 0)
        ::TerminateProcess(::GetCurrentProcess(), 86);
}

// A switch of the test build's environment: set to "1".
bool EnvironmentFlag(const wchar_t* name) noexcept {
    wchar_t value[4] = {};
    DWORD n = ::GetEnvironmentVariableW(name, value, 4);
    return n == 1 && value[0] == L'1';
}

// Wine reads every process as elevated, so the tests choose:
// TPT_UPDATER_ELEVATED.
bool ElevatedByEnvironment() noexcept {
    return EnvironmentFlag(L"TPT_UPDATER_ELEVATED");
}

// TPT_UPDATER_NO_HARD_LINKS: no hard link can be made, as on FAT32 or exFAT.
bool HardLinkUnlessForbidden(const std::wstring& link, const std::wstring& existing, DWORD& code) {
    if (EnvironmentFlag(L"TPT_UPDATER_NO_HARD_LINKS")) {
        code = ERROR_NOT_SUPPORTED;
        return false;
    }
    return tpt::MakeHardLink(link, existing, code);
}

// Wine makes every file the user's and keeps no descriptor that is set:
// TPT_UPDATER_FOLDER_SDDL and TPT_UPDATER_PROGRAM_SDDL give the owner and DACL
// of the program's folder and file in SDDL; unset, the real ones are read.
DWORD SecurityFromEnvironment(const std::wstring& path, tpt::UniqueLocalMem& descriptor) {
    const std::wstring program = std::wstring(L"\\") + tpt::kProgramFileName;
    const bool isProgram = path.size() >= program.size() &&
                           path.compare(path.size() - program.size(), program.size(), program) == 0;
    wchar_t sddl[2048] = {};
    DWORD n = ::GetEnvironmentVariableW(
        isProgram ? L"TPT_UPDATER_PROGRAM_SDDL" : L"TPT_UPDATER_FOLDER_SDDL", sddl, 2048);
    if (n == 0 || n >= 2048)
        return tpt::ReadFileSecurity(path, descriptor);
    PSECURITY_DESCRIPTOR raw = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &raw,
                                                                nullptr)) {
        return ::GetLastError();
    }
    descriptor.reset(raw);
    return ERROR_SUCCESS;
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
    build.readSecurity = &SecurityFromEnvironment;
#endif
    return tpt::RunUpdater(instance, build);
}

/*
 * Reads, writes and removes the registry value that makes Windows start this program at sign-in.
 * Turning it on stores the quoted path of the running executable for the current user, unless a
 * machine-wide value already does the job. Turning it off removes the user's value and then, where
 * one exists, the machine's.
 */
#include "common/Autostart.h"

#include "common/Version.h"
#include "common/WinHandles.h"

namespace tpt {

const wchar_t kRunKeyPath[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t kRunValueName[] = L"TamberPptTool";

bool RunValueExists(HKEY root) {
    UniqueRegKey key;
    if (::RegOpenKeyExW(root, kRunKeyPath, 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS) {
        return false;
    }
    // With null type, data and size pointers this only asks whether the value exists; one that
    // holds another path counts too.
    return ::RegQueryValueExW(key.get(), kRunValueName, nullptr, nullptr, nullptr, nullptr) ==
           ERROR_SUCCESS;
}

bool IsAutostartRegistered() {
    return RunValueExists(HKEY_CURRENT_USER) || RunValueExists(HKEY_LOCAL_MACHINE);
}

bool WriteRunValue(HKEY root, const std::wstring& data, bool on) {
    UniqueRegKey key;
    if (on) {
        // A profile without a Run key yet gets one; opening alone would fail there.
        if (::RegCreateKeyExW(root, kRunKeyPath, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(),
                              nullptr) != ERROR_SUCCESS) {
            return false;
        }
        // The registry counts bytes, terminator included: 10 characters make (10 + 1) * 2 = 22.
        const DWORD bytes = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));
        return ::RegSetValueExW(key.get(), kRunValueName, 0, REG_SZ,
                                reinterpret_cast<const BYTE*>(data.c_str()),
                                bytes) == ERROR_SUCCESS;
    }
    if (::RegOpenKeyExW(root, kRunKeyPath, 0, KEY_SET_VALUE, key.put()) != ERROR_SUCCESS) {
        return false;
    }
    LSTATUS status = ::RegDeleteValueW(key.get(), kRunValueName);
    // A value already absent counts as removed, so turning off twice succeeds.
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

std::wstring QuotedExecutablePath() {
    std::wstring path = ExecutablePath();
    if (path.empty())
        return {};
    return L"\"" + path + L"\"";
}

bool SetAutostart(bool on) {
    return SetAutostart(on, RunKeyAccess{});
}

bool SetAutostart(bool on, const RunKeyAccess& access) {
    const bool machineWide = access.exists(HKEY_LOCAL_MACHINE);
    if (on) {
        if (machineWide)
            return true;
        std::wstring data = QuotedExecutablePath();
        // An unreadable own path must not be registered as an empty command.
        if (data.empty())
            return false;
        return access.write(HKEY_CURRENT_USER, data, true);
    }
    access.write(HKEY_CURRENT_USER, std::wstring(), false);
    if (!machineWide)
        return true;
    // This value alone would still start the program, so its removal decides the result; without
    // rights to the machine's key that is false.
    return access.write(HKEY_LOCAL_MACHINE, std::wstring(), false);
}

}  // namespace tpt

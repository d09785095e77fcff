#pragma once
// Saves the "TamberPptTool" Run values of both roots and puts them back (or
// removes them again) when the test ends, so the prefix keeps its state.

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "common/Autostart.h"
#include "common/WinHandles.h"

namespace tpt::test {

// The REG_SZ data of the Run value under root, or nothing when it is absent.
inline std::optional<std::wstring> ReadRunValue(HKEY root) {
    UniqueRegKey key;
    if (::RegOpenKeyExW(root, kRunKeyPath, 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    DWORD type = 0;
    DWORD size = 0;
    if (::RegQueryValueExW(key.get(), kRunValueName, nullptr, &type, nullptr, &size) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::vector<wchar_t> data(size / sizeof(wchar_t) + 1, L'\0');
    if (::RegQueryValueExW(key.get(), kRunValueName, nullptr, &type,
                           reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::wstring(data.data());
}

inline DWORD RunValueByteCount(HKEY root) {
    UniqueRegKey key;
    if (::RegOpenKeyExW(root, kRunKeyPath, 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS) {
        return 0;
    }
    DWORD size = 0;
    ::RegQueryValueExW(key.get(), kRunValueName, nullptr, nullptr, nullptr, &size);
    return size;
}

inline bool PutRunValue(HKEY root, const std::optional<std::wstring>& data) {
    if (!data)
        return WriteRunValue(root, std::wstring(), false);
    return WriteRunValue(root, *data, true);
}

class RunValueBackup {
  public:
    RunValueBackup()
        : user_(ReadRunValue(HKEY_CURRENT_USER)), machine_(ReadRunValue(HKEY_LOCAL_MACHINE)) {}
    ~RunValueBackup() {
        PutRunValue(HKEY_CURRENT_USER, user_);
        PutRunValue(HKEY_LOCAL_MACHINE, machine_);
    }
    RunValueBackup(const RunValueBackup&) = delete;
    RunValueBackup& operator=(const RunValueBackup&) = delete;

  private:
    std::optional<std::wstring> user_;
    std::optional<std::wstring> machine_;
};

}  // namespace tpt::test

/*
 * Reads, writes and deletes one named value under the Run key of a given root. The guard reads it
 * when constructed; its destructor writes that text back, or deletes the value if there was none.
 */
#include "RunValueGuard.h"

#include "common/Autostart.h"
#include "common/WinHandles.h"

namespace tpt::test {

std::optional<std::wstring> ReadRunValue(HKEY root) {
    wchar_t buffer[1024];
    DWORD bytes = sizeof(buffer);
    DWORD type = 0;
    // A value of another type than REG_SZ is an error here and reads as absent.
    const LONG r =
        ::RegGetValueW(root, kRunKeyPath, kRunValueName, RRF_RT_REG_SZ, &type, buffer, &bytes);
    if (r != ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(buffer);
}

bool SetRunValue(HKEY root, const std::wstring& data) {
    UniqueRegKey key;
    if (::RegCreateKeyExW(root, kRunKeyPath, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(),
                          nullptr) != ERROR_SUCCESS) {
        return false;
    }
    // The size is in bytes and includes the terminating null: three characters take 8.
    return ::RegSetValueExW(
               key.get(), kRunValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
               static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

void DeleteRunValue(HKEY root) {
    ::RegDeleteKeyValueW(root, kRunKeyPath, kRunValueName);
}

RunValueGuard::RunValueGuard(HKEY root) : root_(root), data_(ReadRunValue(root)) {}

RunValueGuard::~RunValueGuard() {
    if (data_) {
        SetRunValue(root_, *data_);
    } else {
        DeleteRunValue(root_);
    }
}

}  // namespace tpt::test

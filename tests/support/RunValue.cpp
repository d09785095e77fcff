/*
 * Reads, writes and deletes one autostart value directly through the registry API, under whichever
 * root the caller names. RunValueBackup reads the value under both roots when constructed and
 * passes each result to Restore when destroyed, so it must be created before a test changes
 * anything.
 */
#include "support/RunValue.h"

#include "common/WinHandles.h"

#include <vector>

namespace tpt::test {
namespace {

constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kValueName[] = L"TamberPptTool";

// A value that was absent is deleted again, which removes one the test has added.
void Restore(HKEY root, const std::optional<std::wstring>& data) {
    if (data) {
        SetRunValue(root, *data);
    } else {
        DeleteRunValue(root);
    }
}

}  // namespace

std::optional<std::wstring> ReadRunValue(HKEY root) {
    UniqueRegKey key;
    if (::RegOpenKeyExW(root, kRunKey, 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD type = 0;
    DWORD size = 0;
    // The first query only fetches type and size. A value of another type, REG_EXPAND_SZ for
    // example, is reported as absent.
    if (::RegQueryValueExW(key.get(), kValueName, nullptr, &type, nullptr, &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ) {
        return std::nullopt;
    }
    // The registry does not promise a stored terminator, so one zeroed character is added: 8 bytes
    // of data get a buffer of 5 characters.
    std::vector<wchar_t> data(size / sizeof(wchar_t) + 1, L'\0');
    if (::RegQueryValueExW(key.get(), kValueName, nullptr, &type,
                           reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::wstring(data.data());
}

// Counts the data whatever its type, so it can be nonzero where ReadRunValue returns nothing. The
// text "abc" stored with its terminator counts 8.
DWORD RunValueByteCount(HKEY root) {
    UniqueRegKey key;
    if (::RegOpenKeyExW(root, kRunKey, 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS)
        return 0;
    DWORD size = 0;
    if (::RegQueryValueExW(key.get(), kValueName, nullptr, nullptr, nullptr, &size) !=
        ERROR_SUCCESS) {
        return 0;
    }
    return size;
}

bool SetRunValue(HKEY root, const std::wstring& data) {
    UniqueRegKey key;
    // Opens the key, or creates it when it is missing.
    if (::RegCreateKeyExW(root, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(),
                          nullptr) != ERROR_SUCCESS) {
        return false;
    }
    return ::RegSetValueExW(
               key.get(), kValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
               static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

void DeleteRunValue(HKEY root) {
    UniqueRegKey key;
    if (::RegOpenKeyExW(root, kRunKey, 0, KEY_SET_VALUE, key.put()) == ERROR_SUCCESS)
        ::RegDeleteValueW(key.get(), kValueName);
}

RunValueBackup::RunValueBackup()
    : user_(ReadRunValue(HKEY_CURRENT_USER)), machine_(ReadRunValue(HKEY_LOCAL_MACHINE)) {}

RunValueBackup::~RunValueBackup() {
    Restore(HKEY_CURRENT_USER, user_);
    Restore(HKEY_LOCAL_MACHINE, machine_);
}

}  // namespace tpt::test

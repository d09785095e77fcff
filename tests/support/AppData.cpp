/*
 * Reads and writes INI settings through the Win32 profile calls; WriteConfigValue and TempAppData
 * both take their path from ConfigIniPath, so they agree on the file.
 */
#include "support/AppData.h"

#include <windows.h>

#include <cwchar>

namespace tpt::test {

std::wstring ConfigIniPath(const std::wstring& appData) {
    return appData + L"\\TamberPptTool\\config.ini";
}

std::optional<std::wstring> ReadIni(const std::wstring& file, const wchar_t* section,
                                    const wchar_t* key) {
    // A default no file can hold tells an absent key from an empty one.
    const wchar_t* absent = L"\x1F<absent>";
    // Room for 511 characters and the terminator; a longer value comes back truncated.
    wchar_t buffer[512] = {};
    ::GetPrivateProfileStringW(section, key, absent, buffer, 512, file.c_str());
    if (std::wcscmp(buffer, absent) == 0)
        return std::nullopt;
    return std::wstring(buffer);
}

// Creates one folder level, so appData must already exist. A null value deletes the key.
bool WriteConfigValue(const std::wstring& appData, const wchar_t* section, const wchar_t* key,
                      const wchar_t* value) {
    ::CreateDirectoryW((appData + L"\\TamberPptTool").c_str(), nullptr);
    return ::WritePrivateProfileStringW(section, key, value, ConfigIniPath(appData).c_str()) != 0;
}

// folder_ is declared first, so its path exists before variable_ uses it, and APPDATA is restored
// before the folder goes.
TempAppData::TempAppData()
    : folder_(L"tpt appdata"), variable_(L"APPDATA", folder_.Path().c_str()) {}

bool TempAppData::ConfigExists() const {
    return ::GetFileAttributesW(ConfigPath().c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace tpt::test

/*
 * Points the process's APPDATA at an emptied temporary folder for the life of an object and reads
 * back the config.ini under it. The constructor remembers the previous value; the destructor
 * restores it, or removes the variable if there was none, and deletes the folder. Nested objects
 * must end in reverse order, since each puts back what it found.
 */
#include "TempAppData.h"

#include <windows.h>

#include <cstdio>
#include <filesystem>

namespace tpt::test {

namespace {

std::optional<std::wstring> GetEnv(const wchar_t* name) {
    wchar_t buffer[1024];
    const DWORD n = ::GetEnvironmentVariableW(name, buffer, 1024);
    if (n == 0 || n >= 1024)
        return std::nullopt;
    return std::wstring(buffer, n);
}

}  // namespace

TempAppData::TempAppData() {
    static int counter = 0;
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    wchar_t name[64];
    // The process id keeps parallel runs apart, and the counter separates objects within one
    // process.
    std::swprintf(name, 64, L"tpt-settings-%lu-%d", ::GetCurrentProcessId(), ++counter);
    folder_ = std::wstring(temp) + name;
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    std::filesystem::create_directories(folder_, ignored);
    previous_ = GetEnv(L"APPDATA");
    ::SetEnvironmentVariableW(L"APPDATA", folder_.c_str());
}

TempAppData::~TempAppData() {
    ::SetEnvironmentVariableW(L"APPDATA", previous_ ? previous_->c_str() : nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

std::wstring TempAppData::ConfigPath() const {
    return folder_ + L"\\TamberPptTool\\config.ini";
}

bool TempAppData::ConfigExists() const {
    return ::GetFileAttributesW(ConfigPath().c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::optional<std::wstring> TempAppData::Read(const wchar_t* section, const wchar_t* key) const {
    wchar_t buffer[256];
    const std::wstring path = ConfigPath();
    // The default \x1 marks a missing key, so a key with an empty value gives an empty string and
    // not nullopt.
    const DWORD n = ::GetPrivateProfileStringW(section, key, L"\x1", buffer, 256, path.c_str());
    if (n == 1 && buffer[0] == L'\x1')
        return std::nullopt;
    return std::wstring(buffer, n);
}

}  // namespace tpt::test

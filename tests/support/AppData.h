#pragma once
// The folder that stands as %APPDATA% for a test, and the settings file the
// programs keep in it (<APPDATA>\TamberPptTool\config.ini).
//
// A child program gets its own APPDATA only through its Windows environment:
// LaunchOptions::environment[L"APPDATA"] (Wine replaces a Unix one). Code that
// runs in the test's own process reads this process's variable: TempAppData
// points it at a fresh folder for one scope.

#include "support/Environment.h"
#include "support/TestPaths.h"

#include <optional>
#include <string>

namespace tpt::test {

// <appData>\TamberPptTool\config.ini
std::wstring ConfigIniPath(const std::wstring& appData);
// A key of an INI file; empty when the file or the key is absent.
std::optional<std::wstring> ReadIni(const std::wstring& file, const wchar_t* section,
                                    const wchar_t* key);
// Writes a key of <appData>\TamberPptTool\config.ini (the folder is made).
bool WriteConfigValue(const std::wstring& appData, const wchar_t* section, const wchar_t* key,
                      const wchar_t* value);

// A fresh folder as this process's APPDATA for one scope; the variable and the
// folder go back to what they were at its end.
class TempAppData {
  public:
    TempAppData();
    TempAppData(const TempAppData&) = delete;
    TempAppData& operator=(const TempAppData&) = delete;

    const std::wstring& Folder() const noexcept { return folder_.Path(); }
    std::wstring ConfigPath() const { return ConfigIniPath(Folder()); }
    bool ConfigExists() const;
    std::optional<std::wstring> Ini(const wchar_t* section, const wchar_t* key) const {
        return ReadIni(ConfigPath(), section, key);
    }

  private:
    TempFolder folder_;
    EnvironmentOverride variable_;
};

}  // namespace tpt::test

#pragma once
// Starting with Windows through the "Run" key, per user or (read-only for
// us unless elevated) machine-wide.

#include <windows.h>

#include <string>

namespace tpt {

extern const wchar_t kRunKeyPath[];    // Software\Microsoft\Windows\CurrentVersion\Run
extern const wchar_t kRunValueName[];  // TamberPptTool

bool RunValueExists(HKEY root);
bool IsAutostartRegistered();
bool WriteRunValue(HKEY root, const std::wstring& data, bool on);
bool SetAutostart(bool on);
// The executable path of this process in double quotes.
std::wstring QuotedExecutablePath();

}  // namespace tpt

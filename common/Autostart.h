#pragma once
// Starting with Windows through the "Run" key, per user or (read-only for
// us unless elevated) machine-wide.

#include <windows.h>

#include <functional>
#include <string>

namespace tpt {

extern const wchar_t kRunKeyPath[];    // Software\Microsoft\Windows\CurrentVersion\Run
extern const wchar_t kRunValueName[];  // TamberPptTool

bool RunValueExists(HKEY root);
bool IsAutostartRegistered();
bool WriteRunValue(HKEY root, const std::wstring& data, bool on);
bool SetAutostart(bool on);
// The executable path of this process in double quotes; empty when it cannot be read.
std::wstring QuotedExecutablePath();

// The registry operations SetAutostart decides between. The defaults are the
// real ones; tests put in others to play a process with or without the rights
// to change the machine-wide value.
struct RunKeyAccess {
    std::function<bool(HKEY root)> exists = RunValueExists;
    std::function<bool(HKEY root, const std::wstring& data, bool on)> write = WriteRunValue;
};
bool SetAutostart(bool on, const RunKeyAccess& access);

}  // namespace tpt

#pragma once
// The autostart value "TamberPptTool" under
// Software\Microsoft\Windows\CurrentVersion\Run of a registry root, as a test
// reads and arranges it (independently of the product's own registry code),
// and a backup of both roots' values for one scope.

#include <windows.h>

#include <optional>
#include <string>

namespace tpt::test {

// The REG_SZ data; empty when the value (or the key) is absent.
std::optional<std::wstring> ReadRunValue(HKEY root = HKEY_CURRENT_USER);
// The size of the stored data in bytes (terminator included); 0 when absent.
DWORD RunValueByteCount(HKEY root = HKEY_CURRENT_USER);
bool SetRunValue(HKEY root, const std::wstring& data);
// Quietly does nothing when absent.
void DeleteRunValue(HKEY root = HKEY_CURRENT_USER);

// Remembers the value (present or not, and its data) under both roots and puts
// them back at scope end, so the prefix keeps its state.
class RunValueBackup {
  public:
    RunValueBackup();
    ~RunValueBackup();
    RunValueBackup(const RunValueBackup&) = delete;
    RunValueBackup& operator=(const RunValueBackup&) = delete;

  private:
    std::optional<std::wstring> user_;
    std::optional<std::wstring> machine_;
};

}  // namespace tpt::test

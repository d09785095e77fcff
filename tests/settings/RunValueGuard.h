#pragma once
// The autostart value under the Run key of a registry root: read, set,
// delete, and a guard that puts the value of the moment back at scope end.

#include <windows.h>

#include <optional>
#include <string>

namespace tpt::test {

// Remembers the Run value (present or not, and its data) under a root and
// puts it back at scope end.
class RunValueGuard {
  public:
    explicit RunValueGuard(HKEY root);
    ~RunValueGuard();
    RunValueGuard(const RunValueGuard&) = delete;
    RunValueGuard& operator=(const RunValueGuard&) = delete;

  private:
    HKEY root_;
    std::optional<std::wstring> data_;
};

std::optional<std::wstring> ReadRunValue(HKEY root);
bool SetRunValue(HKEY root, const std::wstring& data);
void DeleteRunValue(HKEY root);

}  // namespace tpt::test

#pragma once
// This process's environment variables: read one, or set (or remove) one for a
// scope. A child program gets its own variables through LaunchOptions instead.

#include <optional>
#include <string>

namespace tpt::test {

// The variable's value; empty when it is not set.
std::wstring EnvironmentValue(const wchar_t* name);

class EnvironmentOverride {
  public:
    // value null removes the variable for the scope.
    EnvironmentOverride(const wchar_t* name, const wchar_t* value);
    ~EnvironmentOverride();
    EnvironmentOverride(const EnvironmentOverride&) = delete;
    EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

  private:
    std::wstring name_;
    std::optional<std::wstring> previous_;
};

}  // namespace tpt::test

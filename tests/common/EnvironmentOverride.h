#pragma once
// Sets (or removes) an environment variable of this process for one scope.

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace tpt::test {

class EnvironmentOverride {
  public:
    EnvironmentOverride(const wchar_t* name, const wchar_t* value) : name_(name) {
        DWORD n = ::GetEnvironmentVariableW(name, nullptr, 0);
        if (n > 0) {
            std::vector<wchar_t> buffer(n, L'\0');
            ::GetEnvironmentVariableW(name, buffer.data(), n);
            previous_ = std::wstring(buffer.data());
        }
        ::SetEnvironmentVariableW(name, value);
    }
    ~EnvironmentOverride() {
        ::SetEnvironmentVariableW(name_.c_str(), previous_ ? previous_->c_str() : nullptr);
    }
    EnvironmentOverride(const EnvironmentOverride&) = delete;
    EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

  private:
    std::wstring name_;
    std::optional<std::wstring> previous_;
};

inline std::wstring EnvironmentValue(const wchar_t* name) {
    DWORD n = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (n == 0)
        return {};
    std::vector<wchar_t> buffer(n, L'\0');
    ::GetEnvironmentVariableW(name, buffer.data(), n);
    return std::wstring(buffer.data());
}

}  // namespace tpt::test

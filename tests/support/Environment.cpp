/*
 * Reads a process environment variable, and overrides one for a scope with the old value restored
 * on destruction.
 */
#include "support/Environment.h"

#include <windows.h>

#include <vector>

namespace tpt::test {
namespace {

std::optional<std::wstring> Lookup(const wchar_t* name) {
    DWORD n = ::GetEnvironmentVariableW(name, nullptr, 0);
    // Zero means unset. A set but empty variable gives 1 here and 0 below, so the override
    // restores it as empty instead of removing it.
    if (n == 0)
        return std::nullopt;
    std::vector<wchar_t> buffer(n, L'\0');
    n = ::GetEnvironmentVariableW(name, buffer.data(), n);
    return std::wstring(buffer.data(), n);
}

}  // namespace

std::wstring EnvironmentValue(const wchar_t* name) {
    return Lookup(name).value_or(std::wstring());
}

EnvironmentOverride::EnvironmentOverride(const wchar_t* name, const wchar_t* value)
    : name_(name), previous_(Lookup(name)) {
    ::SetEnvironmentVariableW(name, value);
}

EnvironmentOverride::~EnvironmentOverride() {
    ::SetEnvironmentVariableW(name_.c_str(), previous_ ? previous_->c_str() : nullptr);
}

}  // namespace tpt::test

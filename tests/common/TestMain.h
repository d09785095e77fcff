#pragma once
// Switches with which the test program runs as a helper child instead of the tests.

namespace tpt::test {

// Registers the running copy for autostart and exits 0 on success.
constexpr wchar_t kRegisterAutostartSwitch[] = L"--register-autostart-child";

}  // namespace tpt::test

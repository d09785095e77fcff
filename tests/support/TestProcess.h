#pragma once
// Starting another Windows program from a test: arguments quoted the way
// CommandLineToArgvW splits them, an environment override map applied to the
// Windows environment of the child (Wine replaces APPDATA from the Unix side,
// so it has to be set this way), waiting with a deadline, the exit code, and
// termination. The process is terminated when the object goes away while it
// still runs.

#include "common/WinHandles.h"

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tpt::test {

struct LaunchOptions {
    std::vector<std::wstring> arguments;
    // Variables to set in the child's environment; an empty value removes one.
    std::map<std::wstring, std::wstring> environment;
    std::wstring workingDirectory;  // empty: the caller's
};

class TestProcess {
  public:
    TestProcess() = default;
    ~TestProcess();
    TestProcess(TestProcess&& other) noexcept;
    TestProcess& operator=(TestProcess&&) noexcept;
    TestProcess(const TestProcess&) = delete;
    TestProcess& operator=(const TestProcess&) = delete;

    // Empty on failure; error (optional) then gets a sentence with the code.
    static std::optional<TestProcess> Launch(const std::wstring& program,
                                             const LaunchOptions& options = {},
                                             std::wstring* error = nullptr);

    // True when the process has ended within the timeout.
    bool WaitForExit(std::chrono::milliseconds timeout);
    bool Running() const;
    // The exit code once ended; empty while it runs.
    std::optional<DWORD> ExitCode() const;
    // Ends it forcibly (exit code 1) and waits for the end.
    void Terminate();

    DWORD Id() const noexcept { return id_; }
    HANDLE Handle() const noexcept { return process_.get(); }
    explicit operator bool() const noexcept { return static_cast<bool>(process_); }

  private:
    UniqueHandle process_;
    DWORD id_ = 0;
};

// One command line: program and arguments quoted for CommandLineToArgvW.
std::wstring BuildCommandLine(const std::wstring& program,
                              const std::vector<std::wstring>& arguments);
// A CREATE_UNICODE_ENVIRONMENT block: the caller's environment with the
// overrides applied (names compared without letter case), sorted.
std::wstring BuildEnvironmentBlock(const std::map<std::wstring, std::wstring>& overrides);

}  // namespace tpt::test

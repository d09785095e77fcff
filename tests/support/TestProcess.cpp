/*
 * Starts a program with a chosen command line and environment and ties its life to a TestProcess
 * object. Launch builds both texts, starts the process and keeps its handle and id. Waiting,
 * polling and the exit code all work through that handle. A process still running when its object
 * is destroyed or assigned over is terminated, and moving an object passes that duty on.
 */
#include "support/TestProcess.h"

#include "common/StrUtil.h"

#include <algorithm>
#include <utility>
#include <cwchar>
#include <cwctype>
#include <memory>

namespace tpt::test {
namespace {

std::wstring Upper(std::wstring text) {
    for (auto& c : text)
        c = static_cast<wchar_t>(std::towupper(c));
    return text;
}

// Plain arguments stay as they are, so command lines read naturally in logs.
void AppendQuoted(std::wstring& line, const std::wstring& argument) {
    // An empty argument must go through quoting as well, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += QuoteArgument(argument);
}

}  // namespace

std::wstring BuildCommandLine(const std::wstring& program,
                              const std::vector<std::wstring>& arguments) {
    std::wstring line;
    AppendQuoted(line, program);
    for (const auto& argument : arguments) {
        line += L' ';
        AppendQuoted(line, argument);
    }
    return line;
}

std::wstring BuildEnvironmentBlock(const std::map<std::wstring, std::wstring>& overrides) {
    // Upper-case name -> "Name=value", so that overrides replace whatever case the parent used.
    std::map<std::wstring, std::wstring> entries;
    // The deleter returns the system's block on leaving the function.
    std::unique_ptr<wchar_t, decltype(&::FreeEnvironmentStringsW)> block(
        ::GetEnvironmentStringsW(), &::FreeEnvironmentStringsW);
    if (block) {
        // The block is a row of terminated strings closed by an empty one; the + 1 steps over each
        // terminator.
        for (const wchar_t* p = block.get(); *p; p += wcslen(p) + 1) {
            std::wstring entry = p;
            // Entries such as "=C:=C:\dir" start with '='; their name runs to the second one.
            size_t equals = entry.find(L'=', 1);
            if (equals == std::wstring::npos)
                continue;
            entries[Upper(entry.substr(0, equals))] = entry;
        }
    }
    for (const auto& [name, value] : overrides) {
        // An override with an empty value removes the variable from the child's environment.
        if (value.empty()) {
            entries.erase(Upper(name));
        } else {
            // The upper-case key makes an override "PATH" replace the parent's "Path", and the
            // child sees the override's spelling.
            entries[Upper(name)] = name + L"=" + value;
        }
    }
    std::wstring result;
    // The map yields the entries sorted by upper-case name, the order Windows expects in an
    // environment block.
    for (const auto& [key, entry] : entries) {
        result += entry;
        result += L'\0';
    }
    result += L'\0';
    // A block without entries still needs two terminators.
    if (entries.empty())
        result += L'\0';
    return result;
}

std::optional<TestProcess> TestProcess::Launch(const std::wstring& program,
                                               const LaunchOptions& options, std::wstring* error) {
    // CreateProcessW may write into the command line, so it has to be a modifiable string.
    std::wstring commandLine = BuildCommandLine(program, options.arguments);
    std::wstring environment = BuildEnvironmentBlock(options.environment);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    // The child inherits no handles. The flag marks the environment as wide text; without it the
    // block would be read as ANSI.
    BOOL ok = ::CreateProcessW(
        program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
        environment.data(),
        options.workingDirectory.empty() ? nullptr : options.workingDirectory.c_str(), &startup,
        &info);
    // Read at once, before a further call can replace the error.
    DWORD code = ::GetLastError();
    if (!ok) {
        if (error)
            *error = L"CreateProcessW failed for " + program + L" (error " + std::to_wstring(code) +
                     L")";
        return std::nullopt;
    }
    // Only the process handle is kept; the thread's is released here.
    UniqueHandle thread(info.hThread);
    TestProcess process;
    process.process_.reset(info.hProcess);
    process.id_ = info.dwProcessId;
    return process;
}

TestProcess::~TestProcess() {
    if (Running())
        Terminate();
}

TestProcess::TestProcess(TestProcess&& other) noexcept
    : process_(std::move(other.process_)), id_(std::exchange(other.id_, 0)) {}

TestProcess& TestProcess::operator=(TestProcess&& other) noexcept {
    if (this != &other) {
        if (Running())
            Terminate();
        process_ = std::move(other.process_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

bool TestProcess::WaitForExit(std::chrono::milliseconds timeout) {
    // An object without a process counts as already exited.
    if (!process_)
        return true;
    // The upper limit keeps a huge timeout from becoming INFINITE, which would never expire; a
    // negative one becomes 0.
    auto ms = static_cast<DWORD>(std::clamp<long long>(timeout.count(), 0, INFINITE - 1));
    return ::WaitForSingleObject(process_.get(), ms) == WAIT_OBJECT_0;
}

bool TestProcess::Running() const {
    // A wait of zero only polls. Unlike a look at the exit code, it is not misled by a program
    // that exits with 259, the value of STILL_ACTIVE.
    return process_ && ::WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT;
}

std::optional<DWORD> TestProcess::ExitCode() const {
    if (!process_ || Running())
        return std::nullopt;
    DWORD code = 0;
    if (!::GetExitCodeProcess(process_.get(), &code))
        return std::nullopt;
    return code;
}

// TerminateProcess only starts the end of the process, so up to 10 seconds are spent waiting for
// it to be gone. Its exit code is then 1.
void TestProcess::Terminate() {
    if (!process_)
        return;
    ::TerminateProcess(process_.get(), 1);
    ::WaitForSingleObject(process_.get(), 10000);
}

}  // namespace tpt::test

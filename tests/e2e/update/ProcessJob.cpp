/*
 * Puts each launched program into a job object before it runs, then follows its whole tree through
 * the notices the job posts to a completion port. Launch adds the first process; Poll drains the
 * port, adds the children and marks exits. The lookups call Poll first, so state moves only when a
 * method is called. They share one list from which nothing is removed, which keeps ended processes
 * and their exit codes available. A pointer or reference to a member can go stale as soon as a
 * later poll adds a process.
 */
#include "ProcessJob.h"

namespace tpt::test {

namespace {

// Comes back with each notice of the job; Poll skips packets with another key.
constexpr ULONG_PTR kJobKey = 1;

std::wstring ImageOf(HANDLE process) {
    wchar_t buffer[MAX_PATH * 2] = {};
    DWORD size = MAX_PATH * 2;
    if (!::QueryFullProcessImageNameW(process, 0, buffer, &size))
        return {};
    // On success size is the length without the terminator.
    return std::wstring(buffer, size);
}

}  // namespace

ProcessJob::ProcessJob()
    : job_(::CreateJobObjectW(nullptr, nullptr)),
      port_(::CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1)) {
    if (!job_ || !port_)
        return;
    // The port is linked before any process joins the job, so the first arrival is already
    // reported.
    JOBOBJECT_ASSOCIATE_COMPLETION_PORT link{};
    link.CompletionKey = reinterpret_cast<PVOID>(kJobKey);
    link.CompletionPort = port_.get();
    if (!::SetInformationJobObject(job_.get(), JobObjectAssociateCompletionPortInformation, &link,
                                   sizeof(link))) {
        // Without notices the job could not be followed; an empty port_ makes ok() false.
        port_.reset();
    }
}

ProcessJob::~ProcessJob() {
    TerminateRemaining();
}

DWORD ProcessJob::Launch(const std::wstring& program, const LaunchOptions& options,
                         std::wstring* error) {
    std::wstring commandLine = BuildCommandLine(program, options.arguments);
    std::wstring environment = BuildEnvironmentBlock(options.environment);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    // CreateProcessW may write into the command line, hence the modifiable string. The Unicode
    // flag is needed because the environment block is wide.
    BOOL created = ::CreateProcessW(
        program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
        CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED, environment.data(),
        options.workingDirectory.empty() ? nullptr : options.workingDirectory.c_str(), &startup,
        &info);
    DWORD code = ::GetLastError();
    if (!created) {
        if (error)
            *error = L"CreateProcessW failed for " + program + L" (error " + std::to_wstring(code) +
                     L")";
        return 0;
    }
    UniqueHandle process(info.hProcess);
    UniqueHandle thread(info.hThread);
    // Suspended until it is in the job, so nothing it starts can escape it.
    if (!::AssignProcessToJobObject(job_.get(), process.get())) {
        code = ::GetLastError();
        ::TerminateProcess(process.get(), 1);
        if (error)
            *error = L"AssignProcessToJobObject failed (error " + std::to_wstring(code) + L")";
        return 0;
    }
    // Add opens a handle of its own. Only if that failed does the member take over the one from
    // CreateProcessW; otherwise that one is closed on return.
    Member& member = Add(info.dwProcessId);
    if (!member.process)
        member.process = std::move(process);
    ::ResumeThread(thread.get());
    return info.dwProcessId;
}

ProcessJob::Member& ProcessJob::Add(DWORD id) {
    for (auto& member : members_) {
        if (member.id == id)
            return member;
    }
    Member member;
    member.id = id;
    // Opened at once, because an open handle keeps the exit code readable after the process has
    // ended. If it is already gone, the member stays listed without a handle.
    member.process.reset(::OpenProcess(
        SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, id));
    members_.push_back(std::move(member));
    return members_.back();
}

void ProcessJob::RefreshImage(Member& member) {
    if (member.image.empty() && member.process)
        member.image = ImageOf(member.process.get());
}

void ProcessJob::Poll() {
    if (!port_)
        return;
    for (;;) {
        DWORD message = 0;
        ULONG_PTR key = 0;
        LPOVERLAPPED data = nullptr;
        // With a timeout of 0 an empty port fails at once, which ends the loop.
        if (!::GetQueuedCompletionStatus(port_.get(), &message, &key, &data, 0))
            break;
        if (key != kJobKey)
            continue;
        // For these messages the pointer is not an address but carries the process id.
        auto id = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(data));
        switch (message) {
            case JOB_OBJECT_MSG_NEW_PROCESS:
                Add(id);
                break;
            case JOB_OBJECT_MSG_EXIT_PROCESS:
            case JOB_OBJECT_MSG_ABNORMAL_EXIT_PROCESS:
                // Add also covers an exit whose start was not listed: it makes the member first.
                Add(id).ended = true;
                break;
            default:
                break;
        }
    }
    for (auto& member : members_) {
        RefreshImage(member);
        // A signalled handle proves the exit even when no notice for it has arrived.
        if (!member.ended && member.process &&
            ::WaitForSingleObject(member.process.get(), 0) == WAIT_OBJECT_0) {
            member.ended = true;
        }
    }
}

const std::vector<ProcessJob::Member>& ProcessJob::Members() {
    Poll();
    return members_;
}

const ProcessJob::Member* ProcessJob::Find(DWORD id) {
    Poll();
    for (const auto& member : members_) {
        if (member.id == id)
            return &member;
    }
    return nullptr;
}

std::vector<const ProcessJob::Member*> ProcessJob::WithImage(const std::wstring& path) {
    Poll();
    std::vector<const Member*> found;
    for (const auto& member : members_) {
        // Windows paths ignore case. A member whose image is still unknown does not match a real
        // path.
        if (_wcsicmp(member.image.c_str(), path.c_str()) == 0)
            found.push_back(&member);
    }
    return found;
}

std::optional<DWORD> ProcessJob::ExitCode(DWORD id) {
    const Member* member = Find(id);
    // A running process is left out because GetExitCodeProcess would report 259 (STILL_ACTIVE) for
    // it, which looks like a real code.
    if (!member || !member->process || !member->ended)
        return std::nullopt;
    DWORD code = 0;
    if (!::GetExitCodeProcess(member->process.get(), &code))
        return std::nullopt;
    return code;
}

bool ProcessJob::Running(DWORD id) {
    const Member* member = Find(id);
    // An unknown id counts as not running.
    return member && !member->ended;
}

// TerminateProcess only begins the end, so each process gets up to 10 s to be gone before the next
// one is handled.
std::vector<std::wstring> ProcessJob::TerminateRemaining() {
    std::vector<std::wstring> ended;
    Poll();
    for (auto& member : members_) {
        if (member.ended || !member.process)
            continue;
        ::TerminateProcess(member.process.get(), 1);
        ::WaitForSingleObject(member.process.get(), 10000);
        member.ended = true;
        ended.push_back(member.image.empty() ? L"process " + std::to_wstring(member.id)
                                             : member.image);
    }
    return ended;
}

}  // namespace tpt::test

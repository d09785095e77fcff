#pragma once
// Programs a test starts, together with everything they start in turn, held
// in one job object. The test sees every process of the tree come and go
// (also one that ends at once, such as a second start of the single-instance
// tool) and can still end, by id, whatever is left when the test is over.

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "common/WinHandles.h"
#include "support/TestProcess.h"

namespace tpt::test {

class ProcessJob {
  public:
    struct Member {
        DWORD id = 0;
        UniqueHandle process;  // taken when the job reported it, so its exit code stays readable
        std::wstring image;    // full path; empty until the process could be asked
        bool ended = false;
    };

    ProcessJob();
    ~ProcessJob();
    ProcessJob(const ProcessJob&) = delete;
    ProcessJob& operator=(const ProcessJob&) = delete;

    bool ok() const noexcept { return job_ && port_; }
    // Starts program suspended, puts it into the job and lets it run; its id,
    // or 0 with a sentence in error.
    DWORD Launch(const std::wstring& program, const LaunchOptions& options, std::wstring* error);
    // Takes the job's pending notices without waiting.
    void Poll();
    // Every process the job has held so far, in order of appearance.
    const std::vector<Member>& Members();
    const Member* Find(DWORD id);
    // Processes of the job (started or ended) whose image is this path.
    std::vector<const Member*> WithImage(const std::wstring& path);
    std::optional<DWORD> ExitCode(DWORD id);
    bool Running(DWORD id);
    // Ends every process of the job that still runs; the names of those it
    // had to end (empty when everything had ended by itself).
    std::vector<std::wstring> TerminateRemaining();

  private:
    Member& Add(DWORD id);
    void RefreshImage(Member& member);

    UniqueHandle job_;
    UniqueHandle port_;
    std::vector<Member> members_;
};

}  // namespace tpt::test

#pragma once
// The updater's worker thread: check, ask, elevate if needed, download,
// verify, close the running program, swap, record the version and restart.

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "updater/ProcessToken.h"
#include "updater/UpdateFiles.h"

namespace tpt {

struct UpdaterOptions {
    std::wstring baseUrl;
    std::wstring appPath;
    // Publisher key of this build (128 hex digits), empty for digest-only checks.
    std::string publicKey;
    // Executable started with "runas" when the program folder is not writable;
    // empty for this process's own executable.
    std::wstring selfPath;
    // Whether this process runs elevated (a seam: Wine gives every process a
    // full token, so tests supply a non-elevated answer).
    bool (*isElevated)() noexcept = &IsProcessElevated;
    // How the swap makes the ".old" link (a seam: tests play a drive without links).
    HardLinkMaker makeLink = &MakeHardLink;
};

// Thread body; never throws.
void UpdateWorker(HWND window, UpdaterOptions options) noexcept;

// Progress callback of the download: records the counts and repaints the
// window only when the whole percentage changes.
class ProgressReporter {
  public:
    explicit ProgressReporter(HWND window) noexcept : window_(window) {}
    void ReportProgress(uint64_t received, uint64_t total);

  private:
    HWND window_;
    int32_t lastPercent_ = -2;
};

bool RelaunchElevated(const std::wstring& selfPath, const std::wstring& baseUrl,
                      const std::wstring& appPath);

// How long the main program may take to end once its control window is gone:
// it waits up to 2 s for its presentation poller and up to 10 s for its
// annotation writer to put the last pages on disk. The wait covers both with
// room for a busy machine.
inline constexpr std::chrono::milliseconds kProgramExitWait{20000};

// What became of the main program the updater asked to close.
enum class RunningProgram {
    NotRunning,    // no control window: nothing was running
    Exited,        // it was running and its process has ended
    StillRunning,  // it was running and had not ended when the wait was over
    Unreachable,   // its control window is there, its process cannot be opened
};
struct CloseOutcome {
    RunningProgram program = RunningProgram::NotRunning;
    DWORD error = 0;  // OpenProcess's error when Unreachable
};
// Finds the main program's control window, sends it WM_CLOSE and waits up to
// kProgramExitWait for the process to end. onWaiting runs once the program was
// found and before the close request goes out.
CloseOutcome CloseRunningInstance(const std::function<void()>& onWaiting);
void LaunchApp(const std::wstring& appPath);

// The status line while the updater waits for the running program to end.
extern const wchar_t kWaitingForExitText[];
// The final status when it has not ended: nothing was replaced.
extern const wchar_t kStillRunningText[];
// The final status when its process could not be opened, before the error code.
extern const wchar_t kUnreachableTextStart[];

}  // namespace tpt

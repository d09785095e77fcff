#pragma once
// The updater's worker thread: check, ask, elevate if needed, download,
// verify, close the running program, swap, record the version and restart.

#include <windows.h>

#include <cstdint>
#include <string>

#include "updater/UpdateFiles.h"

namespace tpt {

bool IsProcessElevated() noexcept;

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
// True when a running main program was found and has exited after WM_CLOSE.
bool CloseRunningInstance(std::wstring* note = nullptr);
void LaunchApp(const std::wstring& appPath);

}  // namespace tpt

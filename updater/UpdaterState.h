#pragma once
// State the updater's window and its worker thread share: the status record
// (statusLock), the user's decision (decisionLock, decisionChanged) and the
// process-wide flags. It lives in one object that is never destroyed, because
// the worker is detached when the window goes away.

#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "common/Version.h"

namespace tpt {

constexpr UINT WM_UPDATER_REFRESH = WM_APP + 0x28;  // 0x8028: repaint the whole window

enum class UpdatePhase : int32_t {
    Checking = 0,
    UpToDate = 1,
    Asking = 2,
    Downloading = 3,
    Working = 4,
    Finished = 5,
    Failed = 6,
};

enum Decision : int32_t { DecisionNone = 0, DecisionUpdate = 1, DecisionSkip = 2 };

extern const wchar_t kCheckingText[];  // 正在检查更新…

struct UpdateStatus {
    UpdatePhase phase = UpdatePhase::Checking;
    std::wstring message = kCheckingText;
    VersionRecord current;
    VersionRecord latest;
    bool localRecorded = false;
    uint64_t received = 0;
    uint64_t total = 0;
};

struct UpdaterShared {
    std::mutex statusLock;
    UpdateStatus status;

    std::mutex decisionLock;
    int32_t decision = DecisionNone;
    std::condition_variable decisionChanged;

    std::atomic<bool> closing{false};
    std::atomic<bool> assumeYes{false};

    // Work that must not be cut off by the end of the process (a download
    // that has to remove its partial file, a replacement under way). The
    // user-interface thread waits a bounded time for it after the window is gone.
    std::mutex busyLock;
    std::condition_variable busyChanged;
    int busy = 0;
    int committed = 0;  // of those, spans past the point where they must finish
};

UpdaterShared& Shared();

UpdateStatus SnapshotStatus();
// Sets phase and text, then posts WM_UPDATER_REFRESH (outside the lock).
void SetStatus(HWND window, UpdatePhase phase, const std::wstring& message);
void ChooseDecision(int32_t decision);
// Back to the start values (a fresh process); for running the updater more
// than once in one process.
void ResetUpdaterState();

// Marks a stretch of worker code that the end of the process should wait for.
class BusyScope {
  public:
    BusyScope();
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
    // From here to its end the span must not be cut: the end of the process
    // waits for it without a limit.
    void Commit();

  private:
    bool committed_ = false;
};
// Waits until no BusyScope is open. The limit holds only while none of them
// is committed; true when none was open at the end of the wait.
bool WaitUntilIdle(std::chrono::milliseconds limit);

}  // namespace tpt

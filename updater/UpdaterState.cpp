/*
 * Carries messages between the worker and the window through one shared object. SetStatus stores a
 * phase and text and posts a repaint, which reads them back with SnapshotStatus; the user's answer
 * returns through ChooseDecision, which wakes whoever waits on decisionChanged. BusyScope counts
 * work in progress, and WaitUntilIdle holds the end of the process for it. No function here holds
 * two of the locks at once.
 */
#include "updater/UpdaterState.h"

#include "common/Log.h"

namespace tpt {

namespace {

// The phase as the log names it.
const wchar_t* PhaseName(UpdatePhase phase) noexcept {
    switch (phase) {
        case UpdatePhase::Checking:
            return L"checking";
        case UpdatePhase::UpToDate:
            return L"up to date";
        case UpdatePhase::Asking:
            return L"asking";
        case UpdatePhase::Downloading:
            return L"downloading";
        case UpdatePhase::Working:
            return L"working";
        case UpdatePhase::Finished:
            return L"finished";
        case UpdatePhase::Failed:
            return L"failed";
    }
    return L"?";
}

}  // namespace

const wchar_t kCheckingText[] = L"正在检查更新…";

UpdaterShared& Shared() {
    // Deliberately leaked: the detached worker may still use it while the process ends.
    static UpdaterShared* const shared = new UpdaterShared();
    return *shared;
}

UpdateStatus SnapshotStatus() {
    UpdaterShared& s = Shared();
    // The copy is made under the lock, so the caller can draw from it at leisure while the worker
    // goes on changing the original.
    std::lock_guard<std::mutex> lock(s.statusLock);
    return s.status;
}

void SetStatus(HWND window, UpdatePhase phase, const std::wstring& message) {
    Log::Write(std::wstring(L"status ") + PhaseName(phase) + L": " + message);
    UpdaterShared& s = Shared();
    {
        // Phase and text change under one lock, so a snapshot never pairs a new phase with the old
        // message.
        std::lock_guard<std::mutex> lock(s.statusLock);
        s.status.phase = phase;
        s.status.message = message;
    }
    ::PostMessageW(window, WM_UPDATER_REFRESH, 0, 0);
}

void ChooseDecision(int32_t decision) {
    Log::Write(decision == DecisionUpdate ? L"user: update"
               : decision == DecisionSkip ? L"user: skip"
                                          : L"user: no decision");
    UpdaterShared& s = Shared();
    {
        std::lock_guard<std::mutex> lock(s.decisionLock);
        s.decision = decision;
    }
    s.decisionChanged.notify_all();
}

void ResetUpdaterState() {
    UpdaterShared& s = Shared();
    {
        std::lock_guard<std::mutex> lock(s.statusLock);
        s.status = UpdateStatus{};
    }
    {
        std::lock_guard<std::mutex> lock(s.decisionLock);
        s.decision = DecisionNone;
    }
    s.closing = false;
    s.assumeYes = false;
}

BusyScope::BusyScope() {
    UpdaterShared& s = Shared();
    std::lock_guard<std::mutex> lock(s.busyLock);
    ++s.busy;
}

BusyScope::~BusyScope() {
    UpdaterShared& s = Shared();
    {
        std::lock_guard<std::mutex> lock(s.busyLock);
        // Both counts drop under the same lock, so a waiter cannot see a committed span that is no
        // longer busy.
        --s.busy;
        if (committed_)
            --s.committed;
    }
    s.busyChanged.notify_all();
}

void BusyScope::Commit() {
    UpdaterShared& s = Shared();
    std::lock_guard<std::mutex> lock(s.busyLock);
    // A second Commit must not count again, because the destructor takes off only one.
    if (!committed_) {
        committed_ = true;
        ++s.committed;
    }
}

bool WaitUntilIdle(std::chrono::milliseconds limit) {
    UpdaterShared& s = Shared();
    // One fixed deadline for the whole loop: wake-ups from scopes that end do not extend the
    // limit.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::unique_lock<std::mutex> lock(s.busyLock);
    while (s.busy != 0) {
        // Commit sends no wake-up, so a span that commits during the timed wait is noticed at the
        // timeout, where the counts are read again: the loop then waits without a limit. If it
        // ends after the deadline while an uncommitted span is still open, the next timed wait
        // expires at once and the result is false.
        if (s.committed != 0) {
            s.busyChanged.wait(lock);
        } else if (s.busyChanged.wait_until(lock, deadline) == std::cv_status::timeout &&
                   s.busy != 0 && s.committed == 0) {
            return false;
        }
    }
    return true;
}

}  // namespace tpt

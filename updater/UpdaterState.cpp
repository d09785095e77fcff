#include "updater/UpdaterState.h"

namespace tpt {

const wchar_t kCheckingText[] = L"正在检查更新…";

UpdaterShared& Shared() {
    // Deliberately leaked: the detached worker may still use it while the process ends.
    static UpdaterShared* const shared = new UpdaterShared();
    return *shared;
}

UpdateStatus SnapshotStatus() {
    UpdaterShared& s = Shared();
    std::lock_guard<std::mutex> lock(s.statusLock);
    return s.status;
}

void SetStatus(HWND window, UpdatePhase phase, const std::wstring& message) {
    UpdaterShared& s = Shared();
    {
        std::lock_guard<std::mutex> lock(s.statusLock);
        s.status.phase = phase;
        s.status.message = message;
    }
    ::PostMessageW(window, WM_UPDATER_REFRESH, 0, 0);
}

void ChooseDecision(int32_t decision) {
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
        --s.busy;
    }
    s.busyChanged.notify_all();
}

bool WaitUntilIdle(std::chrono::milliseconds limit) {
    UpdaterShared& s = Shared();
    std::unique_lock<std::mutex> lock(s.busyLock);
    return s.busyChanged.wait_for(lock, limit, [&] { return s.busy == 0; });
}

}  // namespace tpt

#pragma once
// The hand-over record between the update-check thread and the user-interface
// thread. It lives in a process-wide object that is never destroyed, because
// the check thread is detached at shutdown and may still be writing it.

#include <mutex>
#include <string>

namespace tpt {

class PendingUpdate {
  public:
    static PendingUpdate& Instance();

    void Set(const std::wstring& text);
    std::wstring Get();

  private:
    PendingUpdate() = default;
    std::mutex updateLock;
    std::wstring pendingUpdateText;
};

}  // namespace tpt

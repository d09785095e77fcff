#pragma once
// The poller's latest report, handed from its thread to the user-interface
// thread. The message that says "there is news" carries nothing: what a
// message from elsewhere could make up never reaches the page bookkeeping.

#include <mutex>
#include <optional>
#include <utility>

#include "tool/show/PresentationPoller.h"

namespace tpt {

class ReportMailbox {
  public:
    // Poller thread: the newest report replaces one not yet taken.
    void Put(PositionReport report) {
        std::lock_guard lock(mutex_);
        latest_ = std::move(report);
    }
    // User-interface thread: the report, once; nothing when none came since.
    std::optional<PositionReport> Take() {
        std::lock_guard lock(mutex_);
        return std::exchange(latest_, std::nullopt);
    }

  private:
    std::mutex mutex_;
    std::optional<PositionReport> latest_;
};

}  // namespace tpt

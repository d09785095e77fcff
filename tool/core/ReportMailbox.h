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
    // Poller thread: the newest report replaces one not yet taken, and takes
    // over what that one learnt and it did not: the poller reads the deck and
    // the show's range once a show, and a move asked for is answered once.
    void Put(PositionReport report) {
        std::lock_guard lock(mutex_);
        if (latest_ && latest_->generation == report.generation) {
            if (report.count <= 0 && latest_->deckRead && latest_->count > 0) {
                // A read that failed tells less than a deck read not yet taken.
                if (report.moveAsked != 0) {
                    latest_->moveAsked = report.moveAsked;
                    latest_->moved = report.moved;
                }
                return;
            }
            CarryOver(*latest_, report);
        }
        latest_ = std::move(report);
    }
    // User-interface thread: the report, once; nothing when none came since.
    std::optional<PositionReport> Take() {
        std::lock_guard lock(mutex_);
        return std::exchange(latest_, std::nullopt);
    }

  private:
    static void CarryOver(PositionReport& older, PositionReport& newer) {
        if (!newer.deckRead) {
            // The range was read after the deck it speaks of; a newer deck read is
            // followed by a range read of its own.
            if (!newer.showIsDeck)
                newer.showIsDeck = older.showIsDeck;
            if (older.deckRead && older.count > 0) {
                newer.deckRead = true;
                newer.aspect = older.aspect;
                newer.slideIds = std::move(older.slideIds);
            }
        }
        if (newer.moveAsked == 0) {
            newer.moveAsked = older.moveAsked;
            newer.moved = older.moved;
        }
    }

    std::mutex mutex_;
    std::optional<PositionReport> latest_;
};

}  // namespace tpt

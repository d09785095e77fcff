#pragma once
// Page bookkeeping of the App: the page it counts itself, the last position
// and count automation reported, and what keeps a stale report from pulling
// the page back after a page key: a read that began before the key moves
// nothing, and for a while after the key the program may not have turned yet.

#include <cstdint>
#include <limits>

namespace tpt {

constexpr uint64_t kPositionHoldMs = 700;

struct PageState {
    int32_t localPage = 1;
    int32_t reportedPosition = 0;
    int32_t slideCount = 0;
    uint64_t positionHoldUntil = 0;
    uint64_t lastTurnAt = 0;  // when the last page key went out, 0 before any

    // What the page bars show: the reported position when there is one.
    int32_t DisplayedPage() const noexcept {
        return reportedPosition > 0 ? reportedPosition : localPage;
    }
    void Reset() noexcept { *this = PageState{}; }
    // A page key was sent at time now. The count stays within 1 and the
    // largest page the prompt takes: it saturates rather than wraps.
    void Turn(int delta, uint64_t now) noexcept {
        constexpr int64_t kLast = std::numeric_limits<int32_t>::max();
        const int64_t next = static_cast<int64_t>(localPage) + delta;
        localPage = static_cast<int32_t>(next < 1 ? 1 : next > kLast ? kLast : next);
        positionHoldUntil = now > UINT64_MAX - kPositionHoldMs ? UINT64_MAX : now + kPositionHoldMs;
        lastTurnAt = now;
    }
    // An automation report of a read that began at readBegan, taken at time
    // now. False when it moved nothing: its read began before the last page
    // key (a tick of the clock is too coarse to tell which came first).
    bool Report(int32_t position, int32_t count, uint64_t readBegan, uint64_t now) noexcept {
        if (lastTurnAt != 0 && readBegan <= lastTurnAt)
            return false;
        reportedPosition = position;
        slideCount = count;
        if (position > 0 && now >= positionHoldUntil)
            localPage = position;
        return true;
    }
};

}  // namespace tpt

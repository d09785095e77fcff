#pragma once
// Page bookkeeping of the App: the page it counts itself, the last position
// and count automation reported, and the hold that keeps a stale report from
// pulling the page back right after a page key.

#include <cstdint>

namespace tpt {

constexpr uint64_t kPositionHoldMs = 700;

struct PageState {
    int32_t localPage = 1;
    int32_t reportedPosition = 0;
    int32_t slideCount = 0;
    uint64_t positionHoldUntil = 0;

    // What the page bars show: the reported position when there is one.
    int32_t DisplayedPage() const noexcept {
        return reportedPosition > 0 ? reportedPosition : localPage;
    }
    void Reset() noexcept { *this = PageState{}; }
    // A page key was sent at time now.
    void Turn(int delta, uint64_t now) noexcept {
        int32_t next = localPage + delta;
        localPage = next < 1 ? 1 : next;
        positionHoldUntil = now + kPositionHoldMs;
    }
    // An automation report taken at time now.
    void Report(int32_t position, int32_t count, uint64_t now) noexcept {
        reportedPosition = position;
        slideCount = count;
        if (position > 0 && now >= positionHoldUntil)
            localPage = position;
    }
};

}  // namespace tpt

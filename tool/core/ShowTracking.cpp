/*
 * Judges from plain facts, without touching a window or keeping state, whether a tick continues,
 * pauses, replaces or ends the show, and whether a returning window resumes it.
 */
#include "tool/core/ShowTracking.h"

namespace tpt {

TickDecision DecideTick(const TickFacts& facts) noexcept {
    const auto endedOr = [&] {
        return facts.found == FoundShow::None ? TickDecision::Idle : TickDecision::TakeUp;
    };
    if (!facts.tracking || !facts.trackedAlive)
        return endedOr();
    // Another program's show is a new show, whether the tracked one shows or not.
    if (facts.found == FoundShow::OtherProgram)
        return TickDecision::TakeUp;
    if (facts.trackedShows)
        return TickDecision::Showing;
    // The limit itself counts as too long: away since 1000, the show still waits at 2999 and is
    // given up at 3000.
    const bool tooLong = facts.awaySince && facts.now - *facts.awaySince >= kShowAwayLimitMs;
    return tooLong ? endedOr() : TickDecision::Away;
}

bool ContinuesPausedShow(const PausedShow& paused, uintptr_t window, uint32_t process,
                         uint64_t now) noexcept {
    return window != 0 && window == paused.window && process == paused.process &&
           now >= paused.endedAt && now - paused.endedAt <= kShowReturnLimitMs;
}

}  // namespace tpt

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
    const bool tooLong = facts.awaySince && facts.now - *facts.awaySince >= kShowAwayLimitMs;
    return tooLong ? endedOr() : TickDecision::Away;
}

}  // namespace tpt

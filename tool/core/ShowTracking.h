#pragma once
// What one detection tick means for the show being followed, as a rule free
// of windows: the tracked window still showing, away for a moment (hidden,
// resized, the monitors changing), gone, or replaced by another program's show.

#include <cstdint>
#include <cstddef>
#include <optional>

namespace tpt {

// How long a tracked window may fail the show test and still be the same show.
constexpr uint64_t kShowAwayLimitMs = 2000;

// The show window the tick found, relative to the tracked one.
enum class FoundShow {
    None,          // no show window at all
    Tracked,       // the tracked window itself
    SameProgram,   // another window of the tracked window's process (a presenter view)
    OtherProgram,  // a window of another process, or nothing is tracked
};

struct TickFacts {
    bool tracking = false;              // a show window is tracked
    bool trackedAlive = false;          // it is still a window of the same process
    bool trackedShows = false;          // it passes the show test now
    std::optional<uint64_t> awaySince;  // when it began failing the test
    uint64_t now = 0;
    FoundShow found = FoundShow::None;
};

enum class TickDecision {
    Idle,     // no show: forget the tracked window, hide the overlays
    TakeUp,   // the found window is a new show: start afresh
    Showing,  // the tracked show goes on
    Away,     // the tracked show is away for a moment: keep everything, wait
};

TickDecision DecideTick(const TickFacts& facts) noexcept;

// How long a show ended by its window being away may come back as the same show.
constexpr uint64_t kShowReturnLimitMs = 60000;

// A show that ended because its window was away: the window (its handle as a
// number), its process and when it ended.
struct PausedShow {
    uintptr_t window = 0;
    uint32_t process = 0;
    uint64_t endedAt = 0;
};

// A show window taken up continues the paused show: the same window of the same
// process, back within the limit.
bool ContinuesPausedShow(const PausedShow& paused, uintptr_t window, uint32_t process,
                         uint64_t now) noexcept;

}  // namespace tpt

/*
 * Down, Move and Up narrow one verdict, candidate, which starts true with the first press; once it
 * is false, nothing before the next fresh press restores it, and the last lift reads it.
 */
#include "tool/ink/TwoFingerTap.h"

#include <cmath>

namespace tpt {

bool TwoFingerTap::Down(uint32_t id, InkPoint at, uint64_t now) {
    const bool fresh = down.empty();
    if (fresh) {
        candidate = true;
        presses = 0;
        firstDown = now;
    }
    down[id] = at;
    ++presses;
    // presses counts presses, not fingers still down: a finger lifted and put down again beside a
    // resting one makes three, and the gesture is no tap.
    if (presses > 2 || (presses == 2 && now - firstDown > kTogetherMs))
        candidate = false;
    return fresh;
}

void TwoFingerTap::Move(uint32_t id, InkPoint at) {
    auto it = down.find(id);
    if (it == down.end() || !candidate)
        return;
    if (std::hypot(at.x - it->second.x, at.y - it->second.y) > maxTravel)
        candidate = false;
}

bool TwoFingerTap::Up(uint32_t id, uint64_t now) {
    if (down.erase(id) == 0)
        return false;
    // A finger that lifts before the second one came down was a single tap.
    if (presses < 2)
        candidate = false;
    if (!down.empty())
        return false;
    const bool tap = candidate && presses == 2 && now - firstDown <= kTapMs;
    candidate = false;
    return tap;
}

void TwoFingerTap::Forget(uint32_t id) {
    if (down.erase(id) != 0)
        candidate = false;
}

void TwoFingerTap::Reset() noexcept {
    down.clear();
    candidate = false;
    presses = 0;
}

}  // namespace tpt

/*
 * Records when each contact was last seen, drops those silent for too long and remembers where the
 * current gesture began.
 */
#include "tool/ink/PointerTracker.h"

namespace tpt {

void PointerTracker::Seen(PointerKey contact, uint64_t now) {
    seen[contact] = now;
    lastTouch = now;
}

std::vector<PointerKey> PointerTracker::LostContacts(
    uint64_t now, const std::function<bool(PointerKey)>& drawing) {
    std::vector<PointerKey> lost;
    for (auto it = seen.begin(); it != seen.end();) {
        if (now - it->second < kTouchContactTimeoutMs) {
            ++it;
            continue;
        }
        // The key is used before the erase below, which invalidates this iterator and returns the
        // next.
        tap.Forget(static_cast<uint32_t>(it->first.id));
        if (drawing(it->first))
            lost.push_back(it->first);
        it = seen.erase(it);
    }
    return lost;
}

void PointerTracker::GestureDown(uint32_t id, InkPoint at, uint64_t now, uint64_t mark) {
    if (tap.Down(id, at, now))
        gestureMark = mark;
}

}  // namespace tpt

#include "tool/inkstore/InkSaveSchedule.h"

namespace tpt {

void InkSaveSchedule::InkChanged() noexcept {
    changed_ = true;
}

bool InkSaveSchedule::Due(uint64_t now) const noexcept {
    if (!changed_)
        return false;
    // A clock read before the last save never counts as the interval gone.
    return !saved_ || (now >= lastSave_ && now - lastSave_ >= kIntervalMs);
}

void InkSaveSchedule::Saved(uint64_t now) noexcept {
    changed_ = false;
    saved_ = true;
    lastSave_ = now;
}

}  // namespace tpt

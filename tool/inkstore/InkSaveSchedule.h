#pragma once
// When a show's ink is saved: at most every kIntervalMs while it changes, so
// that a crash or a power cut loses at most the last kIntervalMs of ink, and
// once more when the show ends (the caller's, with Pending). Times are
// milliseconds of a monotonic clock (GetTickCount64).

#include <cstdint>

namespace tpt {

class InkSaveSchedule {
  public:
    static constexpr uint64_t kIntervalMs = 20000;

    // The ink changed.
    void InkChanged() noexcept;
    // A save is due: the ink changed since the last save, and that save is
    // kIntervalMs or more ago (or there was none).
    bool Due(uint64_t now) const noexcept;
    // The document was handed to the store at now, with every change so far.
    void Saved(uint64_t now) noexcept;
    // Changes that no save has taken yet.
    bool Pending() const noexcept { return changed_; }
    // A new show: nothing changed, never saved.
    void Reset() noexcept { *this = InkSaveSchedule{}; }

  private:
    bool changed_ = false;
    bool saved_ = false;
    uint64_t lastSave_ = 0;
};

}  // namespace tpt

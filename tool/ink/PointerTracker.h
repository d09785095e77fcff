#pragma once
// The bookkeeping of the canvas's pointers that is not ink: which mouse input
// a finger synthesised, which touch contacts went missing without their lift,
// and the two-finger tap. Time is in milliseconds of the canvas's clock.

#include "tool/ink/InkGeometry.h"
#include "tool/ink/PointerKey.h"
#include "tool/ink/TwoFingerTap.h"

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace tpt {

class PointerTracker {
  public:
    // Mouse input within this time after touch input was synthesised from it.
    static constexpr uint64_t kTouchMouseWindowMs = 400;
    // A contact missing from the touch frames this long lost its up event.
    static constexpr uint64_t kTouchContactTimeoutMs = 1000;

    // A touch frame carrying the contact arrived.
    void Seen(PointerKey contact, uint64_t now);
    // The mouse message at now was made from a touch that has drawn already.
    bool MouseFromTouch(uint64_t now) const noexcept {
        return now - lastTouch < kTouchMouseWindowMs;
    }
    // The contacts drawing (by drawing()) that no frame carried for the timeout:
    // they are to be lifted. Contacts that draw nothing are forgotten after the
    // same time. Either leaves the gesture it was part of.
    std::vector<PointerKey> LostContacts(uint64_t now,
                                         const std::function<bool(PointerKey)>& drawing);
    // The contact lifted (or was ended).
    void Lifted(PointerKey contact) noexcept { seen.erase(contact); }

    // The two-finger tap, fed with the contacts as they arrive. Down is true when
    // the contact starts a new gesture: mark is then kept as the gesture's start.
    void GestureDown(uint32_t id, InkPoint at, uint64_t now, uint64_t mark);
    void GestureMove(uint32_t id, InkPoint at) { tap.Move(id, at); }
    // True when the lift completes a two-finger tap.
    bool GestureUp(uint32_t id, uint64_t now) { return tap.Up(id, now); }
    void EndGesture() noexcept { tap.Reset(); }
    // The system took the contact back: the gesture it was part of is no tap.
    void Forget(PointerKey contact) { tap.Forget(static_cast<uint32_t>(contact.id)); }
    void SetGestureTravel(float pixels) noexcept { tap.SetMaxTravel(pixels); }
    // What was newest in the history before the gesture in progress began.
    uint64_t GestureMark() const noexcept { return gestureMark; }

  private:
    std::map<PointerKey, uint64_t> seen;  // contact to the time a frame last carried it
    uint64_t lastTouch = 0;
    TwoFingerTap tap;
    uint64_t gestureMark = 0;
};

}  // namespace tpt

#pragma once
// Tells a tap with two fingers at once from drawing: exactly two contacts, the
// second down soon after the first and before either lifts, both lifted soon,
// neither moved far. Fed with the touch contacts in the order they arrive.

#include "tool/ink/InkGeometry.h"

#include <cstdint>
#include <map>

namespace tpt {

class TwoFingerTap {
  public:
    static constexpr uint64_t kTogetherMs = 200;  // between the two presses
    static constexpr uint64_t kTapMs = 500;       // from the first press to the last lift

    // maxTravel: how far (pixels) a finger may move and still tap.
    explicit TwoFingerTap(float maxTravel = 24.0f) : maxTravel(maxTravel) {}

    // True when the contact starts a new gesture (no other contact was down).
    bool Down(uint32_t id, InkPoint at, uint64_t now);
    void Move(uint32_t id, InkPoint at);
    // True when this lift completes a two-finger tap.
    bool Up(uint32_t id, uint64_t now);
    // A contact whose lift will never come (it went missing, or the canvas
    // stopped listening): the gesture it was part of is no tap.
    void Forget(uint32_t id);
    // Every contact forgotten: the next press starts afresh.
    void Reset() noexcept;
    void SetMaxTravel(float pixels) noexcept { maxTravel = pixels; }

  private:
    float maxTravel;
    std::map<uint32_t, InkPoint> down;  // contacts down now, where they went down
    bool candidate = false;
    int presses = 0;
    uint64_t firstDown = 0;
};

}  // namespace tpt

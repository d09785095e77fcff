#pragma once
// The laser pointer's trail: it follows the pointer in canvas pixels, stays a moment
// once the pointer lifts and fades (LaserInk); it is never kept with the page.

#include "tool/ink/gestures/Gesture.h"
#include "tool/ink/gestures/GestureHost.h"
#include "tool/ink/gestures/PointFilter.h"

namespace tpt {

class LaserGesture : public Gesture {
  public:
    LaserGesture(GestureHost& host, PointerKey key) : host(host), key(key) {}

    void Press(const PointerEvent& event) override;
    void Move(const PointerEvent& event) override;
    void Release(const PointerEvent& event) override;
    void Cancel() override;
    void MappingChanged() noexcept override { points.Reset(); }

  private:
    GestureHost& host;
    const PointerKey key;
    PointFilter points;
};

}  // namespace tpt

#pragma once
// A contact held down that draws nothing: the rest of a hand that erases with its
// palm, a sleeve's edge. It keeps its pointer down until it lifts.

#include "tool/ink/gestures/Gesture.h"

namespace tpt {

class HeldGesture : public Gesture {
  public:
    void Press(const PointerEvent&) override {}
    void Move(const PointerEvent&) override {}
    void Release(const PointerEvent&) override {}
    void Cancel() override {}
};

}  // namespace tpt

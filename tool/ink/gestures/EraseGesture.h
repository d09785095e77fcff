#pragma once
// Erasing under the pointer: the eraser tool, the pen's eraser end (or its barrel
// button) whatever the tool, and a palm, whose square eraser is as large as the hand.
// A drag of every pointer that erases together is one undoable step (the canvas closes
// it when the last one lifts).

#include "tool/ink/gestures/Gesture.h"
#include "tool/ink/gestures/GestureHost.h"

namespace tpt {

class EraseGesture : public Gesture {
  public:
    // palmSide: the side of a palm's square eraser; 0 for the tool's eraser.
    explicit EraseGesture(GestureHost& host, float palmSide = 0) : host(host), palmSide(palmSide) {}

    void Press(const PointerEvent& event) override;
    void Move(const PointerEvent& event) override;
    void Release(const PointerEvent&) override {}
    void Cancel() override {}
    bool Erases() const noexcept override { return true; }

  private:
    GestureHost& host;
    const float palmSide;
};

}  // namespace tpt

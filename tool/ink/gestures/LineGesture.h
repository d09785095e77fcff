#pragma once
// The straight line from the press to where the pointer is: shown by its two ends
// while it is dragged, kept with points all along it, so that the eraser can cut it
// anywhere.

#include "tool/ink/gestures/StrokeGesture.h"

namespace tpt {

class LineGesture : public StrokeGesture {
  public:
    explicit LineGesture(GestureHost& host) : StrokeGesture(host, PenKindLine) {}

    void Press(const PointerEvent& event) override;
    void Move(const PointerEvent& event) override;
    void Release(const PointerEvent& event) override;

  protected:
    void Finish() override;

  private:
    InkPoint end;  // slide units
};

}  // namespace tpt

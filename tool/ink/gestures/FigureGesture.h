#pragma once
// A rectangle, an ellipse or an arrow (its tail at the press) dragged from the press
// to where the pointer is. While it is dragged it is made again whole at every move,
// filled by the canvas itself and repainted along the sides that moved; released, it
// is drawn as all ink is.

#include "tool/ink/gestures/StrokeGesture.h"

namespace tpt {

class FigureGesture : public StrokeGesture {
  public:
    FigureGesture(GestureHost& host, PenKind kind) : StrokeGesture(host, kind) {}

    void Move(const PointerEvent& event) override;
    void Release(const PointerEvent& event) override;
    uint64_t FilledSerial() const noexcept override { return serial; }

  protected:
    void Finish() override;
};

}  // namespace tpt

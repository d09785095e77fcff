#pragma once
// A stroke drawn with the pen or the highlighter (the pen's width following its
// pressure where the device has one); the base of the kinds that draw one stroke of
// the page from the press: the straight line, the dragged figures and the smart pen.

#include "common/Settings.h"
#include "tool/ink/gestures/Gesture.h"
#include "tool/ink/gestures/GestureHost.h"
#include "tool/ink/gestures/PointFilter.h"

namespace tpt {

class StrokeGesture : public Gesture {
  public:
    StrokeGesture(GestureHost& host, PenKind kind) : host(host), kind(kind) {}

    void Press(const PointerEvent& event) override;
    void Move(const PointerEvent& event) override;
    void Release(const PointerEvent& event) override;
    void Cancel() override;
    void Withdraw() override;
    uint64_t Serial() const noexcept override { return serial; }
    void ForgetStroke() noexcept override { serial = 0; }
    void MappingChanged() noexcept override { points.Reset(); }

  protected:
    // The stroke drawn; null once it is gone (cut, cleared, undone) or there is none.
    Stroke* Drawn();
    // The stroke as it is kept.
    virtual void Finish();

    GestureHost& host;
    const PenKind kind;
    uint64_t serial = 0;
    PointFilter points;
    InkPoint start;  // slide units
};

}  // namespace tpt

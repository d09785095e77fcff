#pragma once
// The smart pen: it draws as the pen does, and a stroke held still at its end for
// kHoldMs becomes the figure it is close to (a line, a rectangle, an ellipse, ...),
// one undoable step that gives the stroke back. What is close to no figure stays as
// drawn, and may be drawn on.

#include "tool/ink/gestures/StrokeGesture.h"

#include <optional>

namespace tpt {

class SmartPenGesture : public StrokeGesture {
  public:
    static constexpr uint64_t kHoldMs = 500;
    // A pointer that stays this close (canvas pixels) to where it came to rest is held still.
    static constexpr float kHoldRadius = 4.0f;

    explicit SmartPenGesture(GestureHost& host) : StrokeGesture(host, PenKindSmart) {}

    void Press(const PointerEvent& event) override;
    void Move(const PointerEvent& event) override;
    void Release(const PointerEvent& event) override;
    void Cancel() override;
    void Withdraw() override;
    std::optional<uint64_t> DueAt() const override;
    void Due(uint64_t now) override;

  private:
    void Straighten();

    // Where the pointer came to rest (canvas pixels) and since when; tried once the
    // stroke there was found close to no figure. None once straightened.
    struct Hold {
        InkPoint at;
        uint64_t since = 0;
        bool tried = false;
    };
    std::optional<Hold> hold;
};

}  // namespace tpt

#pragma once
// What one pressed pointer does, from its press to its release: made at the press
// from the tool and the pen kind (MakeGesture), fed with that pointer's events, and
// the only state the canvas keeps per pointer. Each kind of work is a type of its own;
// none but MakeGesture looks at the kind. A gesture says what it changed through its
// host.

#include "tool/ink/PointerEvent.h"

#include <cstdint>
#include <optional>

namespace tpt {

class Gesture {
  public:
    virtual ~Gesture() = default;

    virtual void Press(const PointerEvent& event) = 0;
    virtual void Move(const PointerEvent& event) = 0;
    // The pointer let go (event.positioned: where).
    virtual void Release(const PointerEvent& event) = 0;
    // Ended from outside (the tool, the page or the history changed): what it drew
    // is kept as a release keeps it.
    virtual void Cancel() = 0;
    // What it drew goes, as if never drawn; it draws nothing more.
    virtual void Withdraw() {}

    // The serial of the page's stroke it is drawing; 0 for none.
    virtual uint64_t Serial() const noexcept { return 0; }
    // The stroke it draws was destroyed (cut, cleared, replaced from outside).
    virtual void ForgetStroke() noexcept {}
    // The stroke the canvas fills itself while it is dragged; 0 for none.
    virtual uint64_t FilledSerial() const noexcept { return 0; }
    // It erases (its pointer shows the eraser).
    virtual bool Erases() const noexcept { return false; }
    // The slide moved on the canvas: the pixels it last took a point at are stale.
    virtual void MappingChanged() noexcept {}
    // When it has something to do with no event (the canvas's clock), and that work.
    virtual std::optional<uint64_t> DueAt() const { return std::nullopt; }
    virtual void Due(uint64_t /*now*/) {}
};

}  // namespace tpt

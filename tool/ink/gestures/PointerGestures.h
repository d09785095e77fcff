#pragma once
// What every pressed pointer is doing: one gesture per pointer, the canvas's only
// state kept per pointer, and what the canvas asks of them all together (who erases,
// which strokes are still drawn or filled, when one is next due). No window.

#include "tool/ink/PointerKey.h"
#include "tool/ink/gestures/Gesture.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tpt {

class PointerGestures {
  public:
    // What a release left behind.
    struct Released {
        bool wasDown = false;  // the pointer had a gesture, now released
        // The erasers' drag is over: the last pointer that erased let go, or with the
        // eraser tool, the last pointer.
        bool dragEnds = false;
        bool allUp = false;       // it was down, and none is now
        bool noneFilled = false;  // no stroke is filled by the canvas any more
    };

    bool Has(PointerKey key) const { return gestures.count(key) != 0; }
    bool Empty() const noexcept { return gestures.empty(); }
    // The pointer's gesture; null when it is not pressed.
    Gesture* Find(PointerKey key);
    // The pointer's gesture from now on; one it still had (its release never came)
    // is cancelled first.
    Gesture& Put(PointerKey key, std::unique_ptr<Gesture> gesture);
    // The pointer's gesture out of the map (null when none), so that what its release
    // sets off may end the pointers.
    std::unique_ptr<Gesture> Take(PointerKey key);
    // The pointer let go: its gesture, out of the map first (what its release sets off
    // may end the pointers), is released. eraserTool: the tool is the eraser.
    Released Release(const PointerEvent& event, bool eraserTool);
    // Cancels every gesture, then forgets them all. False when there was none.
    bool CancelAll();

    bool Erases(PointerKey key) const;
    bool AnyErases() const noexcept;
    // The serial of the stroke the pointer draws; 0 for none.
    uint64_t Serial(PointerKey key) const;
    // Some pointer is still drawing the stroke of that serial.
    bool Drawing(uint64_t serial) const noexcept;
    // The strokes the canvas fills itself while they are dragged.
    std::vector<uint64_t> Filled() const;
    // Every gesture's stroke was destroyed (cut, cleared, replaced from outside).
    void ForgetStrokes() noexcept;
    // The slide moved on the canvas.
    void MappingChanged() noexcept;
    // When the first gesture is due; nothing when none is.
    std::optional<uint64_t> NextDue() const;
    // Runs the work of the gestures due by now.
    void RunDue(uint64_t now);

  private:
    std::map<PointerKey, std::unique_ptr<Gesture>> gestures;
};

}  // namespace tpt

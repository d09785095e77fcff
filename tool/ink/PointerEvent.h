#pragma once
// The one kind of event every pointer of the canvas comes as, whatever its device
// (the mouse's left button, a touch contact, a pen): what CanvasInput makes of the
// system's messages, in canvas pixels, and what the gestures are fed with.

#include "tool/ink/InkGeometry.h"
#include "tool/ink/PointerKey.h"

#include <cstdint>

namespace tpt {

enum class PointerEventType : uint8_t {
    Press,     // the pointer came down
    Move,      // it moved while down
    Release,   // it let go, the system took it back or its up will not come
    Withdraw,  // what it drew goes, as if never drawn; it draws nothing more until it lifts
    Hover,     // the mouse moved over the eraser tool with no pointer down
    Tap,       // a tap with two fingers completed: one step back
};

// What a press is for, apart from the tool and the pen kind.
enum class PressRole : uint8_t {
    Tool,       // what the tool and the pen kind say
    Erase,      // the pen's eraser end or its barrel button: erases whatever the tool
    PalmErase,  // a palm: erases with a square eraser of eraserSide
    Held,       // the rest of a hand, a sleeve: held down, drawing nothing
};

struct PointerEvent {
    PointerEventType type = PointerEventType::Move;
    PointerKey key;
    // Canvas pixels: Press, Move, Hover, and a Release that is positioned.
    InkPoint at;
    // Release: at is where the pointer let go (the mouse button's up).
    bool positioned = false;
    // Release: the up will not come (the button found released, the capture lost, a
    // contact missing from the frames).
    bool lost = false;
    float pressure = 0;  // 0..1, 0 for none
    PressRole role = PressRole::Tool;
    // A palm's press and moves: the side of its square eraser (canvas pixels).
    float eraserSide = 0;
    // Tap: what was newest in the page's history before the tap's fingers came down.
    uint64_t mark = 0;
};

// Where CanvasInput delivers its events, and what it asks of their receiver.
class PointerSink {
  public:
    virtual void OnPointerEvent(const PointerEvent& event) = 0;
    // The pointer is down (pressed and not yet released).
    virtual bool IsDown(PointerKey key) const = 0;
    virtual bool AnyDown() const = 0;
    // The newest mark of the shown page's history.
    virtual uint64_t HistoryMark() const = 0;
    // The contact area (square canvas pixels) from which a touch is a palm.
    virtual float PalmThreshold() = 0;
    // The contact before the next one of a touch frame is done: what it changed
    // repaints apart from what the next one changes.
    virtual void ContactDone() = 0;
    // The message is done: what it changed is to be shown.
    virtual void MessageDone() = 0;

  protected:
    ~PointerSink() = default;
};

}  // namespace tpt

#include "tool/ink/gestures/EraseGesture.h"

namespace tpt {

void EraseGesture::Press(const PointerEvent& event) {
    if (palmSide > 0)
        host.SetEraserSide(palmSide);
    host.EraseAt(event.at, true);
}

void EraseGesture::Move(const PointerEvent& event) {
    // A palm's eraser follows the hand's size as it changes.
    if (event.eraserSide > 0)
        host.SetEraserSide(event.eraserSide);
    host.EraseAt(event.at, false);
}

}  // namespace tpt

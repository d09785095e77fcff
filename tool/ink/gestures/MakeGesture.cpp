/*
 * Picks the gesture by precedence: no tool gives none, then the role of the press decides, then
 * the eraser tool, and last the pen kind. A palm or held contact therefore keeps its meaning while
 * a pen is chosen.
 */
#include "tool/ink/gestures/MakeGesture.h"

#include "tool/ink/gestures/EraseGesture.h"
#include "tool/ink/gestures/FigureGesture.h"
#include "tool/ink/gestures/HeldGesture.h"
#include "tool/ink/gestures/LaserGesture.h"
#include "tool/ink/gestures/LineGesture.h"
#include "tool/ink/gestures/SmartPenGesture.h"
#include "tool/ink/gestures/StrokeGesture.h"

namespace tpt {

std::unique_ptr<Gesture> MakeGesture(GestureHost& host, InkMode mode, PenKind kind,
                                     const PointerEvent& press) {
    if (mode == InkMode::None)
        return nullptr;
    switch (press.role) {
        case PressRole::Held:
            return std::make_unique<HeldGesture>();
        case PressRole::PalmErase:
            // The side known at the press sizes the eraser until a move brings another above 0.
            return std::make_unique<EraseGesture>(host, press.eraserSide);
        case PressRole::Erase:
            // Without a side, palmSide is 0 and the press leaves the host's eraser side alone.
            return std::make_unique<EraseGesture>(host);
        case PressRole::Tool:
            break;
    }
    if (mode == InkMode::Eraser)
        return std::make_unique<EraseGesture>(host);
    switch (kind) {
        case PenKindLaser:
            return std::make_unique<LaserGesture>(host, press.key);
        case PenKindLine:
            return std::make_unique<LineGesture>(host);
        case PenKindRectangle:
        case PenKindEllipse:
        case PenKindArrow:
            return std::make_unique<FigureGesture>(host, kind);
        case PenKindSmart:
            return std::make_unique<SmartPenGesture>(host);
        case PenKindPen:
        case PenKindHighlighter:
            break;
    }
    // The kind is handed on, as pen and highlighter share this type.
    return std::make_unique<StrokeGesture>(host, kind);
}

}  // namespace tpt

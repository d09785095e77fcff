/*
 * Each accepted move rebuilds the figure from the fixed press point to the pointer and hands the
 * host both its old points and the new stroke.
 */
#include "tool/ink/gestures/FigureGesture.h"

#include "tool/ink/PenStyle.h"

#include <vector>

namespace tpt {

void FigureGesture::Move(const PointerEvent& event) {
    Stroke* stroke = Drawn();
    if (!stroke || !points.Accept(event.at))
        return;
    host.Ink().StrokeChanged();
    const InkPoint end = host.Mapping().ToSlide(event.at.x, event.at.y);
    // Copied now, because the assignment below replaces the points.
    const std::vector<InkPoint> before = stroke->Points();
    *stroke = LiveFigure(kind, start, end, stroke->Color(), stroke->Width());
    host.FigureChanged(before, *stroke, kFilledReach);
}

void FigureGesture::Release(const PointerEvent& event) {
    // A lift under 1.5 px from the last point taken is filtered out.
    if (event.positioned)
        Move(event);
    Finish();
}

void FigureGesture::Finish() {
    Stroke* stroke = Drawn();
    if (!stroke)
        return;
    // Filled by the canvas while dragged; drawn from now on as all ink is.
    host.FigureChanged({}, *stroke, kInkReach);
    stroke->Compact();
}

}  // namespace tpt

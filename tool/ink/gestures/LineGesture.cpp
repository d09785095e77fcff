/*
 * Holds the line as two ends in slide units and makes it anew from them, a live line at each
 * accepted move and a stored one at the finish.
 */
#include "tool/ink/gestures/LineGesture.h"

#include "tool/ink/PenStyle.h"

namespace tpt {

void LineGesture::Press(const PointerEvent& event) {
    StrokeGesture::Press(event);
    // A finish without any accepted move then has a defined end.
    end = start;
}

void LineGesture::Move(const PointerEvent& event) {
    Stroke* stroke = Drawn();
    if (!stroke || !points.Accept(event.at))
        return;
    host.Ink().StrokeChanged();
    end = host.Mapping().ToSlide(event.at.x, event.at.y);
    // The whole line moves: where it was and where it is now.
    host.InkAreaChanged(stroke->Bounds(), kInkReach);
    *stroke = LiveLine(start, end, stroke->Color(), stroke->Width());
    host.InkAreaChanged(stroke->Bounds(), kInkReach);
}

void LineGesture::Release(const PointerEvent& event) {
    if (event.positioned)
        Move(event);
    Finish();
}

void LineGesture::Finish() {
    Stroke* stroke = Drawn();
    if (!stroke)
        return;
    // With fewer than two points there is no line to store.
    if (stroke->Points().size() >= 2) {
        host.InkAreaChanged(stroke->Bounds(), kInkReach);
        *stroke = StoredLine(start, end, stroke->Color(), stroke->Width());
        host.InkAreaChanged(stroke->Bounds(), kInkReach);
    }
    stroke->Compact();
}

}  // namespace tpt

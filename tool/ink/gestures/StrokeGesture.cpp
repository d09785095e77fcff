/*
 * Puts a new stroke on the shown page at the press, adds a point to it for each move the filter
 * accepts, and compacts it at release or cancel. Between events only the serial is kept; Drawn
 * looks the stroke up afresh, so one removed meanwhile gives null instead of a stale pointer.
 */
#include "tool/ink/gestures/StrokeGesture.h"

#include "tool/ink/PenStyle.h"

#include <utility>

namespace tpt {

Stroke* StrokeGesture::Drawn() {
    return serial != 0 ? host.Ink().DrawnStroke(host.ShownPage(), serial) : nullptr;
}

void StrokeGesture::Press(const PointerEvent& event) {
    points.Take(event.at);
    const SlideMapping& mapping = host.Mapping();
    start = mapping.ToSlide(event.at.x, event.at.y);
    Stroke stroke =
        StartStroke(kind, start, host.PenColor(), mapping.ToSlide(host.PenWidth()), event.pressure);
    // Read before the stroke is moved into the page below.
    const InkRect dot = stroke.Bounds();
    serial = host.Ink().BeginStroke(host.ShownPage(), std::move(stroke));
    host.HistoryChanged();
    host.InkAreaChanged(dot, 1);
}

void StrokeGesture::Move(const PointerEvent& event) {
    Stroke* stroke = Drawn();
    if (!stroke || !points.Accept(event.at))
        return;
    host.Ink().StrokeChanged();
    const InkRect changed =
        stroke->AddPoint(host.Mapping().ToSlide(event.at.x, event.at.y), event.pressure);
    host.InkAreaChanged(changed, kInkReach);
}

void StrokeGesture::Release(const PointerEvent&) {
    Finish();
}

void StrokeGesture::Cancel() {
    Finish();
}

void StrokeGesture::Finish() {
    if (Stroke* stroke = Drawn())
        stroke->Compact();
}

void StrokeGesture::Withdraw() {
    if (serial == 0)
        return;
    // The bounds have to be taken while the stroke still exists.
    if (const Stroke* stroke = Drawn())
        host.InkAreaChanged(stroke->Bounds(), kInkReach);
    // Zeroed before the page is told, so Drawn gives null from here on and a second Withdraw
    // returns at once.
    const uint64_t drawn = std::exchange(serial, 0);
    points.Reset();
    // Still being drawn, so not yet kept rendered: the rest of the page stays as it is.
    if (host.Ink().Withdraw(host.ShownPage(), drawn))
        host.HistoryChanged();
}

}  // namespace tpt

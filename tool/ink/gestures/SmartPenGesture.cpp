/*
 * Draws a stroke while watching whether the pointer rests, and swaps the stroke for a recognised
 * figure after a long enough rest. Press and Move keep the resting place and its start time in
 * hold, DueAt works out the deadline from it, and Due or Release passes on to Straighten. A swap
 * zeroes the serial inherited from StrokeGesture, so later moves find no stroke and do nothing.
 */
#include "tool/ink/gestures/SmartPenGesture.h"

#include "tool/ink/PenStyle.h"
#include "tool/ink/ShapeRecogniser.h"

#include <cmath>
#include <utility>

namespace tpt {

void SmartPenGesture::Press(const PointerEvent& event) {
    StrokeGesture::Press(event);
    hold = Hold{event.at, host.Now(), false};
    host.DueChanged();
}

void SmartPenGesture::Move(const PointerEvent& event) {
    Stroke* stroke = Drawn();
    if (!stroke || !points.Accept(event.at))
        return;
    // Measured from the resting place, not from the last point, so slow drift adds up: at one
    // pixel a step, the fifth step (5 > 4) restarts the wait and allows another try.
    if (hold && std::hypot(event.at.x - hold->at.x, event.at.y - hold->at.y) > kHoldRadius) {
        hold = Hold{event.at, host.Now(), false};
        host.DueChanged();
    }
    host.Ink().StrokeChanged();
    const InkRect changed =
        stroke->AddPoint(host.Mapping().ToSlide(event.at.x, event.at.y), event.pressure);
    host.InkAreaChanged(changed, kInkReach);
}

void SmartPenGesture::Release(const PointerEvent& event) {
    // Held long enough, even if the timer has not come yet.
    if (hold && !hold->tried && host.Now() - hold->since >= kHoldMs)
        Straighten();
    if (hold) {
        hold.reset();
        host.DueChanged();
    }
    StrokeGesture::Release(event);
}

void SmartPenGesture::Cancel() {
    hold.reset();
    StrokeGesture::Cancel();
}

void SmartPenGesture::Withdraw() {
    StrokeGesture::Withdraw();
    hold.reset();
}

std::optional<uint64_t> SmartPenGesture::DueAt() const {
    if (!hold || hold->tried)
        return std::nullopt;
    return hold->since + kHoldMs;
}

void SmartPenGesture::Due(uint64_t now) {
    if (hold && !hold->tried && now - hold->since >= kHoldMs)
        Straighten();
}

void SmartPenGesture::Straighten() {
    // Set before the early returns below, so that DueAt stops giving out a deadline that has
    // already been used.
    hold->tried = true;
    Stroke* stroke = Drawn();
    if (!stroke)
        return;
    const std::optional<RecognisedShape> shape = RecogniseShape(stroke->Points());
    if (!shape)
        return;  // close to no figure: it stays as drawn, and may be drawn on
    Stroke figure =
        FigureStroke(ShapePoints(*shape, kLineSpacing), stroke->Color(), stroke->Width());
    // Both areas are reported before the replacement, while stroke still points at the old ink and
    // figure has not been moved from.
    host.InkAreaChanged(stroke->Bounds(), kInkReach);
    host.InkAreaChanged(figure.Bounds(), kInkReach);
    if (!host.Ink().ReplaceStroke(host.ShownPage(), serial, std::move(figure)))
        return;
    // The figure is finished: the pointer draws no more until it is lifted.
    serial = 0;
    hold.reset();
    host.StrokeFinished();
    host.HistoryChanged();
}

}  // namespace tpt

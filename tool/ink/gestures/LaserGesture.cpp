/*
 * Feeds one laser trail, looked up by the pointer's key, and tells the host which pixels each new
 * point touched.
 */
#include "tool/ink/gestures/LaserGesture.h"

#include <optional>

namespace tpt {

void LaserGesture::Press(const PointerEvent& event) {
    // Taken without the distance test: the first move is measured from here.
    points.Take(event.at);
    host.PixelsChanged(
        host.Laser().Begin(key, event.at, host.PenColor(), host.PenWidth(), host.Now()), 1);
}

void LaserGesture::Move(const PointerEvent& event) {
    if (!host.Laser().Drawing(key) || !points.Accept(event.at))
        return;
    if (const std::optional<InkRect> changed = host.Laser().Extend(key, event.at))
        host.PixelsChanged(*changed, kInkReach);
}

void LaserGesture::Release(const PointerEvent&) {
    Cancel();
}

void LaserGesture::Cancel() {
    if (!host.Laser().Drawing(key))
        return;
    host.Laser().End(key, host.Now());
    host.LaserChanged();
}

}  // namespace tpt

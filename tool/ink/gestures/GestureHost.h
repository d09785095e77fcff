#pragma once
// What a gesture works on: the page shown and its mapping, the pen as chosen, the
// laser's trails and the eraser, and where it says which area of the canvas changed.
// The canvas is the host; tests give one of their own, without a window.

#include "tool/ink/InkDocument.h"
#include "tool/ink/InkGeometry.h"
#include "tool/ink/InkReach.h"
#include "tool/ink/LaserInk.h"
#include "tool/ink/PageKey.h"
#include "tool/ink/SlideMapping.h"
#include "tool/ink/Stroke.h"

#include <cstdint>
#include <span>

namespace tpt {

class GestureHost {
  public:
    virtual InkDocument& Ink() = 0;
    virtual PageKey ShownPage() const = 0;
    virtual const SlideMapping& Mapping() const = 0;
    virtual uint64_t Now() const = 0;
    // The pen as chosen now: its colour and its width in canvas pixels.
    virtual uint32_t PenColor() const = 0;
    virtual float PenWidth() const = 0;

    // What changed: an area in slide units, or in canvas pixels, with a margin in
    // pixels; the band along what moved of a figure's outline (its points were
    // before), reach pixels more on every side.
    virtual void InkAreaChanged(const InkRect& area, float marginPixels) = 0;
    virtual void PixelsChanged(const InkRect& area, float marginPixels) = 0;
    virtual void FigureChanged(std::span<const InkPoint> before, const Stroke& figure,
                               float reach) = 0;
    // The shown page's history changed (something to undo or redo).
    virtual void HistoryChanged() = 0;
    // A stroke was finished while its pointer stays down: it may be kept rendered.
    virtual void StrokeFinished() = 0;
    // When a gesture is next due (DueAt) changed.
    virtual void DueChanged() = 0;

    virtual LaserInk& Laser() = 0;
    // The trails' frames are to be looked at again (one ended).
    virtual void LaserChanged() = 0;

    // The eraser at at (canvas pixels): its outline there, and the ink under it cut.
    // pressed: where a drag starts, so that it erases there whatever the last one did.
    virtual void EraseAt(InkPoint at, bool pressed) = 0;
    // The side of the square eraser that follows a palm.
    virtual void SetEraserSide(float side) = 0;

  protected:
    ~GestureHost() = default;
};

}  // namespace tpt

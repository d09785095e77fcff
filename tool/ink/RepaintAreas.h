#pragma once
// What the canvas is still to render beyond its window's one dirty rectangle: the
// areas of the touch frame being handled, each contact's apart, and the bands along
// the moved sides of dragged figures. Contacts far apart repaint apart, and a figure
// moved repaints along what moved, not its whole box. No window.

#include "tool/ink/InkGeometry.h"
#include "tool/ink/SlideMapping.h"
#include "tool/ink/Stroke.h"

#include <windows.h>

#include <span>
#include <vector>

namespace tpt {

class RepaintAreas {
  public:
    // Adds area to areas, united with every one it overlaps (and those the grown area
    // then meets).
    static void Join(std::vector<RECT>& areas, RECT area);

    // A contact of the frame changed area (pixels).
    void AddContact(const RECT& area) { Join(frame, area); }
    // The frame was handled: its areas, none left.
    std::vector<RECT> TakeFrame();

    // The bands along what moved of a figure's outline (its points were before),
    // reach pixels more on every side.
    void AddFigure(std::span<const InkPoint> before, const Stroke& figure,
                   const SlideMapping& mapping, float reach);
    // areas, and the bands pending merged into as few boxes as cover them; none
    // left pending.
    std::vector<RECT> TakeBands(std::vector<RECT> areas);

  private:
    std::vector<RECT> frame;
    // Canvas pixels, their reach included.
    std::vector<InkRect> bands;
};

}  // namespace tpt

#pragma once
// The canvas's one eraser, whichever pointers erase: its outline (where it shows, the
// palm's square), and the cutting of the shown page's strokes under it, each time it
// has come far enough from where it last cut. Says which pixels of the canvas its
// outline covers; the canvas repaints them. No window.

#include "tool/ink/EraserOutline.h"
#include "tool/ink/InkDocument.h"
#include "tool/ink/InkGeometry.h"
#include "tool/ink/PageKey.h"
#include "tool/ink/SlideMapping.h"

#include <optional>

namespace tpt {

class CanvasEraser {
  public:
    // toolSize: the eraser tool's size, canvas pixels (see EraserOutline).
    // Where the outline shows, its border's reach not included; nothing when hidden.
    std::optional<InkRect> Shown(float toolSize) const noexcept;
    // The outline shows at at (canvas pixels) from now on.
    void MoveTo(InkPoint at) noexcept;
    void Hide() noexcept { outline.visible = false; }
    // A drag starts: the next Cut erases wherever the outline is.
    void StartDrag() noexcept { outline.RestartTravel(); }
    // The drag ended: the next starts afresh, with the tool's own outline.
    void EndDrag() noexcept;
    // The square that follows a palm, of that side; 0 for the tool's outline.
    void SetSide(float side) noexcept { outline.side = side; }

    // Cuts the strokes of page under the outline where it is, when it has come far
    // enough from the last cut: the area the cut strokes covered (slide units), or
    // nothing. The strokes it cut are destroyed (see InkDocument::EraseAt).
    std::optional<InkRect> Cut(InkDocument& ink, PageKey page, const SlideMapping& mapping,
                               float toolSize);

    const EraserOutline& Outline() const noexcept { return outline; }

  private:
    EraserOutline outline;
};

}  // namespace tpt

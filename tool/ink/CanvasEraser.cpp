/*
 * Keeps the eraser outline's place, size and visibility, and cuts the page's strokes beneath it.
 */
#include "tool/ink/CanvasEraser.h"

namespace tpt {

std::optional<InkRect> CanvasEraser::Shown(float toolSize) const noexcept {
    if (!outline.visible)
        return std::nullopt;
    return outline.Area(toolSize);
}

void CanvasEraser::MoveTo(InkPoint at) noexcept {
    outline.at = at;
    outline.visible = true;
}

// Resetting the side keeps a palm's square from outlasting its drag.
void CanvasEraser::EndDrag() noexcept {
    outline.RestartTravel();
    outline.side = 0;
}

std::optional<InkRect> CanvasEraser::Cut(InkDocument& ink, PageKey page,
                                         const SlideMapping& mapping, float toolSize) {
    const StrokeList* list = ink.Strokes(page);
    // Travelled is asked last, so a page without strokes never reaches it.
    if (!list || list->empty() || !outline.Travelled(outline.at, toolSize))
        return std::nullopt;
    // The outline is in canvas pixels, the strokes in slide units.
    const InkPoint at = mapping.ToSlide(outline.at.x, outline.at.y);
    return ink.EraseAt(page, at.x, at.y, mapping.ToSlide(outline.HalfWidth(toolSize)),
                       mapping.ToSlide(outline.HalfHeight(toolSize)));
}

}  // namespace tpt

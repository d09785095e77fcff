/*
 * Gathers rectangles until a repaint takes them. Contact areas are joined as they arrive, so those
 * held never overlap, while figure bands pile up unmerged until TakeBands. Either take empties its
 * list.
 */
#include "tool/ink/RepaintAreas.h"

#include "tool/ink/PixelRect.h"
#include "tool/ink/ShapeOutline.h"

#include <cstddef>
#include <utility>

namespace tpt {

void RepaintAreas::Join(std::vector<RECT>& areas, RECT area) {
    for (size_t i = 0; i < areas.size();) {
        RECT overlap;
        // Areas that only share an edge do not intersect: 0..10 and 10..20 stay two.
        if (::IntersectRect(&overlap, &areas[i], &area)) {
            ::UnionRect(&area, &area, &areas[i]);
            areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(i));
            i = 0;  // the grown area may meet one passed already
        } else {
            ++i;
        }
    }
    areas.push_back(area);
}

std::vector<RECT> RepaintAreas::TakeFrame() {
    return std::exchange(frame, {});
}

void RepaintAreas::AddFigure(std::span<const InkPoint> before, const Stroke& figure,
                             const SlideMapping& mapping, float reach) {
    for (const InkRect& box : ChangedBoxes(before, figure.Points(), figure.Width() / 2)) {
        const InkRect pixels = mapping.ToCanvas(box);
        // The box already includes half the stroke's width, scaled by the mapping; reach is added
        // after it, being in canvas pixels.
        bands.push_back(
            {pixels.x - reach, pixels.y - reach, pixels.w + 2 * reach, pixels.h + 2 * reach});
    }
}

std::vector<RECT> RepaintAreas::TakeBands(std::vector<RECT> areas) {
    if (!bands.empty()) {
        MergeBoxes(bands);
        // Appended without Join, so a band may overlap an area passed in.
        for (const InkRect& band : bands)
            areas.push_back(CoveringRect(band, 0));
        bands.clear();
    }
    return areas;
}

}  // namespace tpt

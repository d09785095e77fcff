/*
 * Turns the laser trails' changed areas into whole-pixel repaint rectangles, and paints the trails
 * in two passes over one surface.
 */
#include "tool/ink/LaserFrames.h"

#include "common/Paint.h"
#include "tool/ink/InkReach.h"
#include "tool/ink/PixelRect.h"

namespace tpt {

std::vector<RECT> LaserFrames::Advance(uint64_t now) {
    std::vector<RECT> areas;
    for (const InkRect& area : trails.Advance(now))
        areas.push_back(CoveringRect(area, kInkReach));
    return areas;
}

void LaserFrames::Paint(Gdiplus::Graphics& graphics, void* pixels, int width, int height,
                        const RECT& clip, uint64_t now) {
    if (trails.Count() == 0)
        return;
    trails.Paint(graphics, ToInkRect(clip), now);
    // GDI+ may still have drawing queued; it must reach the pixels before BlendFading works on
    // them directly.
    graphics.Flush(Gdiplus::FlushIntentionSync);
    trails.BlendFading(static_cast<uint32_t*>(pixels), width, height, clip, now);
}

}  // namespace tpt

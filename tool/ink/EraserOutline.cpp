/*
 * Draws the eraser's rounded outline centred on one point, and separately tells when a drag has
 * gone far enough from the last accepted point to count.
 */
#include "tool/ink/EraserOutline.h"

#include "common/Paint.h"

#include <cmath>

namespace tpt {

InkRect EraserOutline::Area(float toolSize) const noexcept {
    const float aw = HalfWidth(toolSize), ah = HalfHeight(toolSize);
    return {at.x - aw, at.y - ah, 2 * aw, 2 * ah};
}

void EraserOutline::Paint(Gdiplus::Graphics& graphics, float toolSize) const {
    const float aw = HalfWidth(toolSize);
    const float ah = HalfHeight(toolSize);
    // A corner's diameter, as AddArc takes it: half height 20 gives 18, so radius 9.
    const float d = 0.9f * ah;
    const float left = at.x - aw;
    const float top = at.y - ah;
    Gdiplus::GraphicsPath outline;
    // Clockwise order matters: GDI+ joins each arc to the next with a straight side.
    outline.AddArc(left, top, d, d, 180, 90);
    outline.AddArc(left + 2 * aw - d, top, d, d, 270, 90);
    outline.AddArc(left + 2 * aw - d, top + 2 * ah - d, d, d, 0, 90);
    outline.AddArc(left, top + 2 * ah - d, d, d, 90, 90);
    outline.CloseFigure();
    Gdiplus::SolidBrush fill(ArgbColor(0x3CFFFFFF));
    graphics.FillPath(&fill, &outline);
    Gdiplus::Pen border(ArgbColor(0xEBFFFFFF), 2.0f);
    graphics.DrawPath(&border, &outline);
}

bool EraserOutline::Travelled(InkPoint p, float toolSize) noexcept {
    if (hasLastErase &&
        std::hypot(p.x - lastErase.x, p.y - lastErase.y) < 0.35f * HalfHeight(toolSize))
        return false;
    // Refused points leave the reference alone, so slow movement adds up: at half height 20 the
    // limit is 7, and two steps of 4 pass on the second.
    lastErase = p;
    hasLastErase = true;
    return true;
}

}  // namespace tpt

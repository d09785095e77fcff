/*
 * Paints a page's ink from a kept layer that holds the leading finished strokes of the list, and
 * draws the rest afresh on each paint. Paint rebuilds the layer when it cannot be used, copies it
 * into the pixels and hands the remaining strokes to DrawLive. CommitFinished and Erased keep the
 * layer current between paints. When drawing into the layer fails it is left invalid, and the next
 * Paint tries again.
 */
#include "tool/ink/PageLayer.h"

#include "tool/ink/InkReach.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace tpt {

namespace {

InkRect ToInkRect(const RECT& r) {
    return {static_cast<float>(r.left), static_cast<float>(r.top),
            static_cast<float>(r.right - r.left), static_cast<float>(r.bottom - r.top)};
}

// Rounds outward so that partly covered pixels count: x 1.2 with width 2 becomes 1 to 4.
RECT Covering(const InkRect& r) {
    return RECT{static_cast<LONG>(std::floor(r.x)), static_cast<LONG>(std::floor(r.y)),
                static_cast<LONG>(std::ceil(r.x + r.w)), static_cast<LONG>(std::ceil(r.y + r.h))};
}

}  // namespace

void DrawStrokes(Gdiplus::Graphics& graphics, StrokeList& list, size_t first, size_t end,
                 const RECT& area, const SlideMapping& mapping) {
    if (first >= end || first >= list.size())
        return;
    // Strokes are kept in slide units, so the pixel area and the reach are converted before
    // strokes are tested against them.
    const InkRect box = mapping.ToSlide(ToInkRect(area));
    const float reach = mapping.ToSlide(kInkReach);
    Gdiplus::Matrix before;
    graphics.GetTransform(&before);
    // GDI+ prepends by default, so points are scaled first and then shifted by the unscaled left
    // and top: at scale 2 and left 10, x 5 lands on 20.
    graphics.TranslateTransform(mapping.left, mapping.top);
    graphics.ScaleTransform(mapping.scale, mapping.scale);
    Gdiplus::SolidBrush brush(ArgbColor(0));
    for (size_t i = first; i < end && i < list.size(); ++i) {
        Stroke& stroke = list[i].stroke;
        if (std::unique_ptr<Gdiplus::GraphicsPath> outline = stroke.OutlineWithin(box, reach)) {
            brush.SetColor(ArgbColor(stroke.Color()));
            graphics.FillPath(&brush, outline.get());
        }
    }
    // DrawLive calls this repeatedly on one graphics, so the transform must not pile up.
    graphics.SetTransform(&before);
}

void PageLayer::Rebuild(const ShownInk& ink) {
    // Cleared first, so that either early return leaves the layer unusable rather than half
    // filled.
    valid = false;
    if (!layer.Resize(ink.width, ink.height))
        return;
    const RECT all{0, 0, ink.width, ink.height};
    layer.Fill(all, kClearColor);
    committed = 0;
    if (StrokeList* list = ink.strokes) {
        // Stops at the first stroke still being drawn: with the second of three unfinished,
        // committed is 1 even if the third is done.
        while (committed < list->size() && !ink.drawing((*list)[committed].serial))
            ++committed;
        if (committed > 0) {
            std::unique_ptr<Gdiplus::Graphics> graphics = layer.Draw(all);
            if (!graphics)
                return;
            DrawStrokes(*graphics, *list, 0, committed, all, ink.mapping);
        }
    }
    valid = true;
}

void PageLayer::RedrawArea(const ShownInk& ink, const RECT& area) {
    if (!valid)
        return;
    layer.Fill(area, kClearColor);
    StrokeList* list = ink.strokes;
    if (!list || committed == 0)
        return;
    std::unique_ptr<Gdiplus::Graphics> graphics = layer.Draw(area);
    // The area is already cleared, so the layer now lacks its ink there and must not be copied.
    if (!graphics) {
        Drop();
        return;
    }
    DrawStrokes(*graphics, *list, 0, committed, area, ink.mapping);
}

void PageLayer::Erased(const ShownInk& ink, const RECT& area) {
    // Set before the redraw, which draws strokes up to committed. An invalid layer stays invalid,
    // whatever the count.
    committed = ink.strokes ? ink.strokes->size() : 0;
    RedrawArea(ink, area);
}

void PageLayer::CommitFinished(const ShownInk& ink) {
    if (!valid)
        return;  // the next paint rebuilds it
    if (layer.Width() != ink.width || layer.Height() != ink.height) {
        Drop();
        return;
    }
    StrokeList* list = ink.strokes;
    if (!list)
        return;
    size_t end = committed;
    while (end < list->size() && !ink.drawing((*list)[end].serial))
        ++end;
    if (end == committed)
        return;
    const RECT all{0, 0, ink.width, ink.height};
    std::unique_ptr<Gdiplus::Graphics> graphics = layer.Draw(all);
    if (!graphics) {
        Drop();
        return;
    }
    // Only the new strokes are drawn over the kept pixels; they follow the held ones in the list,
    // so they belong on top.
    DrawStrokes(*graphics, *list, committed, end, all, ink.mapping);
    committed = end;
}

void PageLayer::Paint(Gdiplus::Graphics& graphics, void* pixels, const RECT& clip,
                      const ShownInk& ink, std::span<const uint64_t> filled) {
    const bool whole =
        clip.left <= 0 && clip.top <= 0 && clip.right >= ink.width && clip.bottom >= ink.height;
    // A clip over the whole canvas rebuilds even a valid layer.
    if (whole || !valid || layer.Width() != ink.width || layer.Height() != ink.height)
        Rebuild(ink);
    size_t first = 0;
    if (valid) {
        // What GDI+ has drawn so far must be in the pixels before they are overwritten.
        graphics.Flush(Gdiplus::FlushIntentionSync);
        layer.CopyTo(pixels, clip);
        first = committed;
    } else {
        // The window left the clear to the layer's copy, which cannot be had.
        graphics.Clear(ArgbColor(kClearColor));
    }
    if (ink.strokes)
        DrawLive(graphics, pixels, first, clip, ink, filled);
}

void PageLayer::DrawLive(Gdiplus::Graphics& graphics, void* pixels, size_t first, const RECT& clip,
                         const ShownInk& ink, std::span<const uint64_t> filled) {
    StrokeList& list = *ink.strokes;
    size_t from = first;
    for (size_t i = first; i < list.size() && !filled.empty(); ++i) {
        if (std::find(filled.begin(), filled.end(), list[i].serial) == filled.end() ||
            list[i].stroke.Points().size() < 2)
            continue;
        // Ink below the figure goes first to keep list order: with first 2, a figure at 4 and 6
        // strokes, GDI+ draws 2 and 3, the filler 4, then GDI+ 5.
        DrawStrokes(graphics, list, from, i, clip, ink.mapping);
        // What GDI+ has drawn so far must be in the pixels the filler blends over.
        graphics.Flush(Gdiplus::FlushIntentionSync);
        FillFigure(list[i].stroke, pixels, clip, ink);
        from = i + 1;
    }
    DrawStrokes(graphics, list, from, list.size(), clip, ink.mapping);
}

void PageLayer::FillFigure(Stroke& figure, void* pixels, const RECT& clip, const ShownInk& ink) {
    const SlideMapping& mapping = ink.mapping;
    const InkRect area = mapping.ToSlide(ToInkRect(clip));
    const std::vector<SampleRange> runs = figure.RunsWithin(area, mapping.ToSlide(kInkReach));
    if (runs.empty())
        return;
    const RECT bounds = Covering(mapping.ToCanvas(figure.Bounds()));
    // Limited to the canvas as well as the clip, since the filler works directly on the pixels.
    const PixelBox box{std::max({clip.left, bounds.left, 0L}), std::max({clip.top, bounds.top, 0L}),
                       std::min({clip.right, bounds.right, static_cast<LONG>(ink.width)}),
                       std::min({clip.bottom, bounds.bottom, static_cast<LONG>(ink.height)})};
    if (box.right <= box.left || box.bottom <= box.top)
        return;
    filler.Begin(box);
    for (const SampleRange& run : runs) {
        std::vector<InkPoint> polygon = figure.RunPolygon(run);
        for (InkPoint& p : polygon)
            p = mapping.ToCanvas(p);
        filler.AddPolygon(polygon);
    }
    filler.Composite(static_cast<uint32_t*>(pixels), ink.width, figure.Color());
}

}  // namespace tpt

#include "tool/core/KeptInkConversion.h"

#include "tool/inkstore/KeptInkFormat.h"

namespace tpt {

bool SoundKeptStroke(const KeptStroke& stroke) noexcept {
    try {
        return KeptStrokeFault(stroke).empty();
    } catch (...) {
        return false;  // no memory for the fault's text: leave the stroke out
    }
}

KeptPage ToKeptPage(PageKey page, const StrokeList& strokes, size_t* leftOut) {
    if (leftOut)
        *leftOut = 0;
    KeptPage kept;
    kept.binding = page.kind == PageKind::Slide   ? SlideBinding::SlideId
                   : page.kind == PageKind::Board ? SlideBinding::Board
                                                  : SlideBinding::Position;
    kept.key = page.value;
    kept.strokes.reserve(strokes.size());
    for (const PageStroke& entry : strokes) {
        const Stroke& stroke = entry.stroke;
        KeptStroke out;
        out.points.reserve(stroke.Points().size());
        for (const InkPoint& p : stroke.Points())
            out.points.push_back({p.x, p.y});
        out.pressures = stroke.Pressures();
        out.color = stroke.Color();
        out.width = stroke.Width();
        out.taperStart = stroke.TaperStart();
        out.taperEnd = stroke.TaperEnd();
        out.profile = stroke.Profile() == StrokeProfile::Uniform ? 1 : 0;
        if (!SoundKeptStroke(out)) {
            if (leftOut)
                ++*leftOut;
            continue;
        }
        kept.strokes.push_back(std::move(out));
    }
    return kept;
}

PageKey KeyOf(const KeptPage& page) noexcept {
    switch (page.binding) {
        case SlideBinding::SlideId:
            return SlidePage(page.key);
        case SlideBinding::Board:
            return BoardPage(page.key);
        default:
            return PositionPage(page.key);
    }
}

std::vector<Stroke> StrokesOf(const KeptPage& page) {
    std::vector<Stroke> strokes;
    strokes.reserve(page.strokes.size());
    for (const KeptStroke& kept : page.strokes) {
        // A record without points gives no stroke, so the result can be shorter than page.strokes,
        // or empty.
        if (kept.points.empty())
            continue;
        std::vector<InkPoint> points;
        points.reserve(kept.points.size());
        for (const KeptPoint& p : kept.points)
            points.push_back({p.x, p.y});
        strokes.emplace_back(
            std::move(points), kept.color, kept.width, kept.taperStart, kept.taperEnd,
            kept.profile == 1 ? StrokeProfile::Uniform : StrokeProfile::Brush, kept.pressures);
    }
    return strokes;
}

}  // namespace tpt

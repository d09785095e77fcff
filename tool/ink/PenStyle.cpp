/*
 * Builds the strokes for each pen kind. StartStroke makes the one-point stroke of a press,
 * LiveFigure the one shown during a drag and StoredFigure the one that is kept. The dragged shapes
 * go through FigureStroke, apart from the two-ended live line and the dot, which pass the same
 * look themselves.
 */
#include "tool/ink/PenStyle.h"

#include "tool/ink/ShapeOutline.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tpt {

Stroke StartStroke(PenKind kind, InkPoint at, uint32_t color, float penWidth, float pressure) {
    switch (kind) {
        case PenKindHighlighter:
            return Stroke({at}, HighlighterColor(color), kHighlighterWidthFactor * penWidth, false,
                          false, StrokeProfile::Uniform);
        case PenKindLine:
        case PenKindRectangle:
        case PenKindEllipse:
        case PenKindArrow:
            return FigureStroke({at}, color, penWidth);
        default:
            // A positive pressure starts a list of pressures beside the points, with one value for
            // this first point.
            if (pressure > 0) {
                return Stroke({at}, color, penWidth, false, false, StrokeProfile::Brush,
                              {pressure});
            }
            return Stroke({at}, color, penWidth, true, true);
    }
}

Stroke LiveLine(InkPoint a, InkPoint b, uint32_t color, float penWidth) {
    return Stroke({a, b}, color, penWidth, false, false, StrokeProfile::Uniform);
}

Stroke StoredLine(InkPoint a, InkPoint b, uint32_t color, float penWidth) {
    const float length = std::hypot(b.x - a.x, b.y - a.y);
    if (length < 0.5f)  // a press without a drag leaves a dot
        return Stroke({a}, color, penWidth, false, false, StrokeProfile::Uniform);
    const size_t steps = OutlineSteps(length, kLineSpacing);
    std::vector<InkPoint> points;
    points.reserve(steps + 1);
    // Runs to steps inclusive so that both ends are kept: 4 steps give 5 points, at t 0, 0.25,
    // 0.5, 0.75 and 1.
    for (size_t i = 0; i <= steps; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        points.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
    }
    return FigureStroke(std::move(points), color, penWidth);
}

Stroke FigureStroke(std::vector<InkPoint> points, uint32_t color, float penWidth) {
    return Stroke(std::move(points), color, penWidth, false, false, StrokeProfile::Uniform);
}

Stroke StoredFigure(PenKind kind, InkPoint a, InkPoint b, uint32_t color, float penWidth) {
    switch (kind) {
        case PenKindRectangle:
            return FigureStroke(RectangleOutline(a, b, kLineSpacing), color, penWidth);
        case PenKindEllipse:
            return FigureStroke(EllipseOutline(EllipseInBox(a, b), kLineSpacing), color, penWidth);
        case PenKindArrow: {
            const float head = ArrowHeadLength(std::hypot(b.x - a.x, b.y - a.y), penWidth);
            return FigureStroke(ArrowOutline(a, b, head, kLineSpacing), color, penWidth);
        }
        // Lines come here, and so does any kind without an outline of its own.
        default:
            return StoredLine(a, b, color, penWidth);
    }
}

Stroke LiveFigure(PenKind kind, InkPoint a, InkPoint b, uint32_t color, float penWidth) {
    // Only the line differs while dragged: its two ends are enough to show it, and the spaced
    // points matter only once the eraser can cut it.
    return kind == PenKindLine ? LiveLine(a, b, color, penWidth)
                               : StoredFigure(kind, a, b, color, penWidth);
}

}  // namespace tpt

#pragma once
// The figure a hand-drawn stroke is close to, from its points alone: a line, a
// rectangle, an ellipse, a triangle or an arrow, or none, when it is close to none
// of them (handwriting, a scribble, an open curve). The smart pen straightens a
// stroke held still at its end into it.
//
// Sizes are judged against the stroke's own extent, so that the same drawing is
// the same figure however large it is; strokes shorter than kMinFigureSize (a dot,
// a tick) are never a figure.

#include "tool/ink/InkGeometry.h"
#include "tool/ink/ShapeOutline.h"

#include <optional>
#include <span>
#include <vector>

namespace tpt {

inline constexpr float kMinFigureSize = 24.0f;

enum class ShapeKind { Line, Rectangle, Ellipse, Triangle, Arrow };

struct RecognisedShape {
    ShapeKind kind = ShapeKind::Line;
    // A line's two ends; a rectangle's four corners and a triangle's three, in order
    // round; an arrow's tail and tip.
    std::vector<InkPoint> vertices;
    // An ellipse's centre, axes and turn: a tall one stays tall, a slanted one slanted.
    EllipseShape ellipse;
    // The length of an arrow's barbs.
    float headLength = 0;
};

std::optional<RecognisedShape> RecogniseShape(std::span<const InkPoint> points);

// Points along the figure's outline, no further than spacing apart.
std::vector<InkPoint> ShapePoints(const RecognisedShape& shape, float spacing);

}  // namespace tpt

#pragma once
// The figures the pen draws between a press and a release (rectangles, ellipses,
// arrows) and those the smart pen straightens a stroke into, as points along their
// outlines. They are kept as ordinary strokes: with a point at least every spacing
// units, the eraser, which cuts at points, cuts them anywhere. Plain geometry.
// Whatever comes in (a damaged file's values too), an outline has a bounded number
// of points, all of them finite: one that would not is none.

#include "tool/ink/InkGeometry.h"

#include <cstddef>
#include <span>
#include <vector>

namespace tpt {

// The fewest units between points: a smaller spacing, or one that is not a number,
// is this.
inline constexpr float kMinOutlineSpacing = 0.01f;
// The most steps along one side or round one ellipse: a side of some 49,000 units
// at 3 a step, far beyond any screen. A longer one gets longer steps.
inline constexpr size_t kMaxOutlineSteps = size_t{1} << 14;
// The equal steps of at most spacing units that cover length: at least 1 and at most
// kMaxOutlineSteps whatever the two are (a length that is not a number takes one).
size_t OutlineSteps(float length, float spacing) noexcept;

// Centre, semi-axes and the angle of the rx axis from +x (radians, clockwise on the
// screen, whose y grows downwards).
struct EllipseShape {
    InkPoint centre;
    float rx = 0;
    float ry = 0;
    float angle = 0;
};

// Points along the polyline through vertices: the vertices themselves and, between
// them, points no further than spacing apart. Sides of no length add nothing. Closed,
// it goes round back to its start and starts half-way along the first side, so that
// the stroke's two cut ends meet on a straight stretch, not at a corner.
std::vector<InkPoint> PolylinePoints(std::span<const InkPoint> vertices, bool closed,
                                     float spacing);

// The upright rectangle with corners corner and opposite: from corner round to it
// and on a little past it. The points of the two sides at corner lie a whole number
// of steps from it, so that they stay put while opposite moves. A press without a
// drag (both corners within half a unit) is the one point.
std::vector<InkPoint> RectangleOutline(InkPoint corner, InkPoint opposite, float spacing);

// The upright ellipse that fills the box with corners corner and opposite.
EllipseShape EllipseInBox(InkPoint corner, InkPoint opposite) noexcept;
// Closed: the last point is the first. An ellipse without extent is its centre.
std::vector<InkPoint> EllipseOutline(const EllipseShape& ellipse, float spacing);

// The length of an arrow's barbs for its shaft and the pen's width: four pen widths,
// at least 10 units, never more than 0.4 of the shaft.
float ArrowHeadLength(float shaftLength, float penWidth) noexcept;
// Half the angle between the barbs.
inline constexpr float kArrowBarbAngle = 0.5f;  // radians, about 29 degrees
// The shaft from tail to tip, then the head at the tip: out along one barb, back to
// the tip and out along the other (tail .. tip .. barb .. tip .. barb). An arrow
// without length is the one point.
std::vector<InkPoint> ArrowOutline(InkPoint tail, InkPoint tip, float headLength, float spacing);

// Boxes that together cover the polyline through points grown by margin on every
// side, each no more than about twice the area of the band it covers (and a little
// more, since every box costs a repaint of its own): a figure that moves is
// repainted along its outline, not over the whole of its inside.
std::vector<InkRect> CoveringBoxes(std::span<const InkPoint> points, float margin);
// The boxes (see CoveringBoxes) of what differs between two versions of a figure:
// the points both have alike at their start and at their end are left out, but
// for the two at each edge of the change, whose outline the change moves.
std::vector<InkRect> ChangedBoxes(std::span<const InkPoint> before, std::span<const InkPoint> after,
                                  float margin);
// Merges boxes that overlap while the merged box is no larger than the two were
// together; the rest stay as they are.
void MergeBoxes(std::vector<InkRect>& boxes);

}  // namespace tpt

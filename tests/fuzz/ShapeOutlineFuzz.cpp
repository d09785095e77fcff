// The figures' outlines and the smart pen's recogniser over any points, sizes and
// spacings: every outline has a bounded number of points, all of them finite, and the
// boxes a moving figure is repainted in are made of them without fault.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tests/fuzz/FuzzInput.h"
#include "tool/ink/ShapeOutline.h"
#include "tool/ink/ShapeRecogniser.h"

namespace {

using tpt::InkPoint;
using tpt::fuzz::Expect;

// sides: how many sides (each at most kMaxOutlineSteps points) the outline may have.
void CheckOutline(const std::vector<InkPoint>& points, size_t sides) {
    Expect(points.size() <= sides * tpt::kMaxOutlineSteps + 3);
    for (const InkPoint& p : points)
        Expect(std::isfinite(p.x) && std::isfinite(p.y));
}

void CheckBoxes(const std::vector<InkPoint>& before, const std::vector<InkPoint>& after,
                float margin) {
    // Linear in the points, and quick to fuzz for a figure of a screen's size.
    if (before.size() + after.size() > (1u << 14))
        return;
    std::vector<tpt::InkRect> boxes = tpt::ChangedBoxes(before, after, margin);
    // Merging is quadratic in the boxes: a figure on a screen has a few dozen.
    if (boxes.size() <= 64)
        tpt::MergeBoxes(boxes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tpt::fuzz::FuzzInput in(data, size);
    float spacing = 3.0f;   // the pen's own
    switch (in.U8() % 8) {  // mostly the pen's, as drawn
        case 0:
            spacing = in.RawFloat();
            break;
        case 1:
            spacing = static_cast<float>(in.U8()) / 8;
            break;
        case 2:
            spacing = in.Coordinate();
            break;
    }
    const float margin = in.Coordinate();
    const InkPoint a = in.Point(), b = in.Point();

    const std::vector<InkPoint> rectangle = tpt::RectangleOutline(a, b, spacing);
    CheckOutline(rectangle, 4);
    const std::vector<InkPoint> boxed = tpt::EllipseOutline(tpt::EllipseInBox(a, b), spacing);
    CheckOutline(boxed, 1);
    tpt::EllipseShape turned;
    turned.centre = in.Point();
    turned.rx = in.Coordinate();
    turned.ry = in.Coordinate();
    turned.angle = in.Coordinate();
    const std::vector<InkPoint> ellipse = tpt::EllipseOutline(turned, spacing);
    CheckOutline(ellipse, 1);
    const float head = tpt::ArrowHeadLength(std::hypot(b.x - a.x, b.y - a.y), in.Coordinate());
    const std::vector<InkPoint> arrow = tpt::ArrowOutline(a, b, head, spacing);
    CheckOutline(arrow, 4);
    CheckBoxes(rectangle, boxed, margin);
    CheckBoxes(ellipse, arrow, margin);

    std::vector<InkPoint> stroke(in.U8() % 128);
    for (InkPoint& p : stroke)
        p = in.Point();
    // A polyline is a recognised figure's few corners.
    const bool closed = in.U8() & 1;
    const std::span<const InkPoint> corners(stroke.data(), std::min<size_t>(stroke.size(), 6));
    const std::vector<InkPoint> polyline = tpt::PolylinePoints(corners, closed, spacing);
    CheckOutline(polyline, corners.size() + 1);
    if (const std::optional<tpt::RecognisedShape> shape = tpt::RecogniseShape(stroke)) {
        const std::vector<InkPoint> figure = tpt::ShapePoints(*shape, spacing);
        CheckOutline(figure, 5);
        CheckBoxes(polyline, figure, margin);
    }
    return 0;
}

#include "tool/ink/ShapeOutline.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tpt {

namespace {

// Presses that moved less than this in both directions are a dot.
constexpr float kNoExtent = 0.5f;
// A box more costs about as much to repaint as this many square units more.
constexpr float kBoxSlack = 64 * 64;
// Points a rectangle's outline goes on past its start.
constexpr size_t kRectangleOverlap = 2;
// An infinite spacing is only this long: a step of it times nothing is nothing.
constexpr float kMaxSpacing = 1e30f;

float UsableSpacing(float spacing) noexcept {
    if (!(spacing >= kMinOutlineSpacing))  // NaN too
        return kMinOutlineSpacing;
    return std::min(spacing, kMaxSpacing);
}

bool Finite(InkPoint p) noexcept {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// An outline of values a screen never gives can overflow: then it is none.
std::vector<InkPoint> FiniteOrNone(std::vector<InkPoint> points) {
    if (!std::all_of(points.begin(), points.end(), Finite))
        points.clear();
    return points;
}

float Distance(InkPoint a, InkPoint b) noexcept {
    return std::hypot(b.x - a.x, b.y - a.y);
}

InkPoint Between(InkPoint a, InkPoint b, float t) noexcept {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

// The points of side a to b without b itself.
void AddSide(std::vector<InkPoint>& out, InkPoint a, InkPoint b, float spacing) {
    const float length = Distance(a, b);
    if (!(length > 0))
        return;
    const size_t steps = OutlineSteps(length, spacing);
    for (size_t i = 0; i < steps; ++i)
        out.push_back(Between(a, b, static_cast<float>(i) / static_cast<float>(steps)));
}

float Area(const InkRect& r) noexcept {
    return r.w * r.h;
}

InkRect Hull(const InkRect& a, const InkRect& b) noexcept {
    const float left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    const float right = std::max(a.x + a.w, b.x + b.w), bottom = std::max(a.y + a.h, b.y + b.h);
    return {left, top, right - left, bottom - top};
}

InkRect Grown(InkPoint p, float margin) noexcept {
    return {p.x - margin, p.y - margin, 2 * margin, 2 * margin};
}

std::vector<InkPoint> Polyline(std::span<const InkPoint> vertices, bool closed, float spacing) {
    std::vector<InkPoint> out;
    if (vertices.empty())
        return out;
    if (!closed || vertices.size() < 2) {
        for (size_t i = 0; i + 1 < vertices.size(); ++i)
            AddSide(out, vertices[i], vertices[i + 1], spacing);
        out.push_back(vertices.back());
        return out;
    }
    const size_t n = vertices.size();
    const InkPoint start = Between(vertices[0], vertices[1], 0.5f);
    AddSide(out, start, vertices[1], spacing);
    for (size_t i = 1; i < n; ++i)
        AddSide(out, vertices[i], vertices[(i + 1) % n], spacing);
    AddSide(out, vertices[0], start, spacing);
    out.push_back(out.empty() ? start : out.front());
    return out;
}

}  // namespace

size_t OutlineSteps(float length, float spacing) noexcept {
    const float steps = std::ceil(length / UsableSpacing(spacing));
    if (!(steps >= 1))  // NaN too
        return 1;
    return steps < static_cast<float>(kMaxOutlineSteps) ? static_cast<size_t>(steps)
                                                        : kMaxOutlineSteps;
}

std::vector<InkPoint> PolylinePoints(std::span<const InkPoint> vertices, bool closed,
                                     float spacing) {
    return FiniteOrNone(Polyline(vertices, closed, spacing));
}

std::vector<InkPoint> RectangleOutline(InkPoint corner, InkPoint opposite, float spacing) {
    if (std::fabs(opposite.x - corner.x) < kNoExtent &&
        std::fabs(opposite.y - corner.y) < kNoExtent)
        return FiniteOrNone({corner});
    spacing = UsableSpacing(spacing);
    const InkPoint along{opposite.x, corner.y}, across{corner.x, opposite.y};
    // The sides at the pressed corner have their points a whole number of steps from
    // it (the short step at the far end), so that they stay where they are while the
    // opposite corner is dragged: only the two sides there change.
    auto fromCorner = [&](InkPoint end) {
        std::vector<InkPoint> side;
        const float length = Distance(corner, end);
        const size_t steps = length > 0 ? OutlineSteps(length, spacing) : 0;
        // As many steps as there may be: equal ones, the far end's as long as the others.
        const float step = steps == kMaxOutlineSteps ? length / static_cast<float>(steps) : spacing;
        for (size_t i = 0; i < steps; ++i)
            side.push_back(Between(corner, end, static_cast<float>(i) * step / length));
        return side;
    };
    std::vector<InkPoint> out = fromCorner(along);
    AddSide(out, along, opposite, spacing);
    AddSide(out, opposite, across, spacing);
    const std::vector<InkPoint> back = fromCorner(across);
    if (back.empty()) {
        out.push_back(corner);  // a flat rectangle: across is the corner
    } else {
        out.push_back(across);
        out.insert(out.end(), back.rbegin(), back.rend());  // ends at the corner
    }
    // On past the corner along the first side a little: the corner is turned as the
    // others are, and the stroke's two cut ends lie on a straight stretch.
    const size_t first = out.size();
    for (size_t i = 1; i <= kRectangleOverlap && i < first; ++i)
        out.push_back(out[i]);
    return FiniteOrNone(std::move(out));
}

EllipseShape EllipseInBox(InkPoint corner, InkPoint opposite) noexcept {
    EllipseShape e;
    e.centre = Between(corner, opposite, 0.5f);
    e.rx = std::fabs(opposite.x - corner.x) / 2;
    e.ry = std::fabs(opposite.y - corner.y) / 2;
    return e;
}

std::vector<InkPoint> EllipseOutline(const EllipseShape& e, float spacing) {
    const float rx = std::fabs(e.rx), ry = std::fabs(e.ry);
    if (rx < kNoExtent / 2 && ry < kNoExtent / 2)
        return FiniteOrNone({e.centre});
    // Equal steps of the angle: no step is longer than the arc of the larger radius.
    const float longest = 2 * std::numbers::pi_v<float> * std::max(rx, ry);
    const size_t steps = std::max<size_t>(12, OutlineSteps(longest, spacing));
    const float c = std::cos(e.angle), s = std::sin(e.angle);
    std::vector<InkPoint> out;
    out.reserve(steps + 1);
    for (size_t i = 0; i < steps; ++i) {
        const float t =
            2 * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(steps);
        const float u = rx * std::cos(t), v = ry * std::sin(t);
        out.push_back({e.centre.x + u * c - v * s, e.centre.y + u * s + v * c});
    }
    out.push_back(out.front());
    return FiniteOrNone(std::move(out));
}

float ArrowHeadLength(float shaftLength, float penWidth) noexcept {
    return std::min(0.4f * shaftLength, std::max(10.0f, 4 * penWidth));
}

std::vector<InkPoint> ArrowOutline(InkPoint tail, InkPoint tip, float headLength, float spacing) {
    const float length = Distance(tail, tip);
    if (length < kNoExtent)
        return FiniteOrNone({tail});
    // The barbs point back along the shaft, turned either way.
    const float bx = (tail.x - tip.x) / length, by = (tail.y - tip.y) / length;
    const float c = std::cos(kArrowBarbAngle), s = std::sin(kArrowBarbAngle);
    const InkPoint left{tip.x + headLength * (bx * c - by * s),
                        tip.y + headLength * (bx * s + by * c)};
    const InkPoint right{tip.x + headLength * (bx * c + by * s),
                         tip.y + headLength * (-bx * s + by * c)};
    const InkPoint path[5] = {tail, tip, left, tip, right};
    return PolylinePoints(path, false, spacing);
}

std::vector<InkRect> CoveringBoxes(std::span<const InkPoint> points, float margin) {
    std::vector<InkRect> boxes;
    if (points.empty())
        return boxes;
    margin = std::max(margin, 0.5f);
    InkRect box = Grown(points[0], margin);
    float band = Area(box);  // the area of the band along the points in box
    for (size_t i = 1; i < points.size(); ++i) {
        const InkRect grown = Hull(box, Grown(points[i], margin));
        const float longer = band + Distance(points[i - 1], points[i]) * 2 * margin;
        if (Area(grown) <= 2 * longer + kBoxSlack) {
            box = grown;
            band = longer;
            continue;
        }
        boxes.push_back(box);
        // The next box starts at the point before, so that the segment between is covered.
        box = Hull(Grown(points[i - 1], margin), Grown(points[i], margin));
        band = Area(Grown(points[i], margin)) + Distance(points[i - 1], points[i]) * 2 * margin;
    }
    boxes.push_back(box);
    return boxes;
}

std::vector<InkRect> ChangedBoxes(std::span<const InkPoint> before, std::span<const InkPoint> after,
                                  float margin) {
    auto same = [](InkPoint a, InkPoint b) { return a.x == b.x && a.y == b.y; };
    const size_t shorter = std::min(before.size(), after.size());
    size_t head = 0;
    while (head < shorter && same(before[head], after[head]))
        ++head;
    size_t tail = 0;
    while (tail < shorter - head &&
           same(before[before.size() - 1 - tail], after[after.size() - 1 - tail]))
        ++tail;
    if (head == before.size() && head == after.size())
        return {};
    // A sample's outline turns with its neighbours: two more on either side.
    constexpr size_t kReach = 2;
    auto changed = [&](std::span<const InkPoint> points) {
        const size_t first = head > kReach ? head - kReach : 0;
        const size_t end = std::min(points.size(), points.size() - tail + kReach);
        return points.subspan(first, end > first ? end - first : 0);
    };
    std::vector<InkRect> boxes = CoveringBoxes(changed(before), margin);
    const std::vector<InkRect> more = CoveringBoxes(changed(after), margin);
    boxes.insert(boxes.end(), more.begin(), more.end());
    return boxes;
}

void MergeBoxes(std::vector<InkRect>& boxes) {
    bool merged = true;
    while (merged) {
        merged = false;
        for (size_t i = 0; i < boxes.size() && !merged; ++i) {
            for (size_t j = i + 1; j < boxes.size(); ++j) {
                const InkRect hull = Hull(boxes[i], boxes[j]);
                if (Area(hull) <= Area(boxes[i]) + Area(boxes[j])) {
                    boxes[i] = hull;
                    boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                    break;
                }
            }
        }
    }
}

}  // namespace tpt

// The figures' outlines as points: where they run, how close their points lie (the
// eraser cuts at points), and the boxes a moving figure is repainted in.
#include "tool/ink/ShapeOutline.h"
#include "tool/ink/ShapeRecogniser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace tpt {
namespace {

constexpr float kSpacing = 3.0f;

float Distance(InkPoint a, InkPoint b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

float LongestStep(const std::vector<InkPoint>& points) {
    float longest = 0;
    for (size_t i = 1; i < points.size(); ++i)
        longest = std::max(longest, Distance(points[i - 1], points[i]));
    return longest;
}

// Distance from p to the segment a-b.
float ToSegment(InkPoint p, InkPoint a, InkPoint b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length2 = dx * dx + dy * dy;
    float t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0;
    t = std::clamp(t, 0.0f, 1.0f);
    return Distance(p, {a.x + t * dx, a.y + t * dy});
}

bool Contains(const std::vector<InkPoint>& points, InkPoint p) {
    return std::any_of(points.begin(), points.end(),
                       [&](InkPoint q) { return Distance(p, q) < 1e-3f; });
}

TEST(ShapeOutline, RectangleRunsAlongItsFourSidesFromThePressedCornerRoundAndOn) {
    struct Case {
        const char* name;
        InkPoint corner, opposite;
    };
    // Dragged towards each of the four directions: the same rectangle every way.
    const Case cases[] = {
        {"down right", {100, 200}, {400, 350}},
        {"up left", {400, 350}, {100, 200}},
        {"down left", {400, 200}, {100, 350}},
        {"up right", {100, 350}, {400, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<InkPoint> points = RectangleOutline(c.corner, c.opposite, kSpacing);
        ASSERT_GT(points.size(), 2 * (300 + 150) / 3u);
        EXPECT_LE(LongestStep(points), kSpacing + 1e-3f);
        // Every point on a side; every corner among them; closed on a straight stretch.
        for (const InkPoint& p : points) {
            const bool onSide = ((std::fabs(p.x - 100) < 1e-3f || std::fabs(p.x - 400) < 1e-3f) &&
                                 p.y >= 200 - 1e-3f && p.y <= 350 + 1e-3f) ||
                                ((std::fabs(p.y - 200) < 1e-3f || std::fabs(p.y - 350) < 1e-3f) &&
                                 p.x >= 100 - 1e-3f && p.x <= 400 + 1e-3f);
            EXPECT_TRUE(onSide) << p.x << "," << p.y;
        }
        for (InkPoint corner :
             {InkPoint{100, 200}, InkPoint{400, 200}, InkPoint{400, 350}, InkPoint{100, 350}})
            EXPECT_TRUE(Contains(points, corner)) << corner.x << "," << corner.y;
        // From the pressed corner round to it and two points on.
        EXPECT_FLOAT_EQ(points.front().x, c.corner.x);
        EXPECT_FLOAT_EQ(points.front().y, c.corner.y);
        const size_t n = points.size();
        EXPECT_FLOAT_EQ(points[n - 3].x, c.corner.x);
        EXPECT_FLOAT_EQ(points[n - 3].y, c.corner.y);
        EXPECT_FLOAT_EQ(points[n - 1].x, points[2].x);
        EXPECT_FLOAT_EQ(points[n - 1].y, points[2].y);
    }
    // Dragged on, the sides at the pressed corner keep their points: only what lies
    // at the dragged corner changes, and only there is repainted.
    const std::vector<InkPoint> before = RectangleOutline({100, 200}, {400, 350}, kSpacing);
    const std::vector<InkPoint> after = RectangleOutline({100, 200}, {403, 352}, kSpacing);
    for (size_t i = 0; i < 95; ++i) {
        EXPECT_FLOAT_EQ(before[i].x, after[i].x) << i;
        EXPECT_FLOAT_EQ(before[i].y, after[i].y) << i;
    }
    for (size_t i = 1; i < 45; ++i) {
        EXPECT_FLOAT_EQ(before[before.size() - i].x, after[after.size() - i].x) << i;
        EXPECT_FLOAT_EQ(before[before.size() - i].y, after[after.size() - i].y) << i;
    }
    const std::vector<InkRect> changed = ChangedBoxes(before, after, 5);
    ASSERT_FALSE(changed.empty());
    for (const InkRect& box : changed) {
        // Along the sides at the dragged corner, none over those at the pressed one.
        EXPECT_TRUE(box.x + box.w >= 395 || box.y + box.h >= 345) << box.x << "," << box.y;
        for (InkPoint kept : {InkPoint{150, 200}, InkPoint{100, 260}}) {
            EXPECT_FALSE(kept.x >= box.x && kept.x <= box.x + box.w && kept.y >= box.y &&
                         kept.y <= box.y + box.h)
                << box.x << "," << box.y;
        }
    }
    EXPECT_TRUE(ChangedBoxes(before, before, 5).empty());
}

TEST(ShapeOutline, APressWithoutADragIsADot) {
    EXPECT_EQ(RectangleOutline({50, 60}, {50.2f, 60.3f}, kSpacing).size(), 1u);
    for (InkPoint flat : {InkPoint{90, 60}, InkPoint{50, 130}}) {
        const std::vector<InkPoint> points = RectangleOutline({50, 60}, flat, kSpacing);
        for (size_t i = 1; i < points.size(); ++i)
            EXPECT_GT(Distance(points[i - 1], points[i]), 0.1f) << flat.x << " " << i;
    }
    EXPECT_EQ(EllipseOutline(EllipseInBox({50, 60}, {50.2f, 60.3f}), kSpacing).size(), 1u);
    EXPECT_EQ(ArrowOutline({50, 60}, {50.2f, 60.3f}, 10, kSpacing).size(), 1u);
    // A flat drag is a flat rectangle: the one side there and back, no point twice in a row.
    const std::vector<InkPoint> flat = RectangleOutline({0, 10}, {90, 10}, kSpacing);
    EXPECT_GT(flat.size(), 50u);
    for (size_t i = 1; i < flat.size(); ++i)
        EXPECT_GT(Distance(flat[i - 1], flat[i]), 0.1f) << i;
}

TEST(ShapeOutline, EllipseFillsItsBoxAndItsPointsLieOnIt) {
    struct Case {
        const char* name;
        EllipseShape ellipse;
    };
    const float quarter = std::numbers::pi_v<float> / 4;
    const Case cases[] = {
        {"wide", EllipseInBox({100, 100}, {500, 300})},
        {"tall", EllipseInBox({300, 500}, {200, 100})},
        {"circle", EllipseInBox({0, 0}, {80, 80})},
        {"turned", EllipseShape{{300, 300}, 200, 60, quarter}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EllipseShape& e = c.ellipse;
        const std::vector<InkPoint> points = EllipseOutline(e, kSpacing);
        ASSERT_GT(points.size(), 12u);
        EXPECT_LE(LongestStep(points), kSpacing + 1e-3f);
        EXPECT_FLOAT_EQ(points.front().x, points.back().x);
        EXPECT_FLOAT_EQ(points.front().y, points.back().y);
        const float cs = std::cos(e.angle), sn = std::sin(e.angle);
        for (const InkPoint& p : points) {
            const float dx = p.x - e.centre.x, dy = p.y - e.centre.y;
            const float u = dx * cs + dy * sn, v = -dx * sn + dy * cs;
            EXPECT_NEAR(u * u / (e.rx * e.rx) + v * v / (e.ry * e.ry), 1.0f, 1e-3f);
        }
    }
    const EllipseShape tall = EllipseInBox({300, 500}, {200, 100});
    EXPECT_FLOAT_EQ(tall.centre.x, 250);
    EXPECT_FLOAT_EQ(tall.centre.y, 300);
    EXPECT_FLOAT_EQ(tall.rx, 50);
    EXPECT_FLOAT_EQ(tall.ry, 200);
    // The box's extremes are reached: leftmost and rightmost points on its sides.
    const std::vector<InkPoint> points = EllipseOutline(tall, kSpacing);
    const auto [left, right] = std::minmax_element(
        points.begin(), points.end(), [](InkPoint a, InkPoint b) { return a.x < b.x; });
    EXPECT_NEAR(left->x, 200, 5e-3f);
    EXPECT_NEAR(right->x, 300, 5e-3f);
}

TEST(ShapeOutline, ArrowHasItsHeadAtTheTip) {
    const InkPoint tail{100, 400}, tip{400, 100};
    const float head = ArrowHeadLength(Distance(tail, tip), 8);
    EXPECT_FLOAT_EQ(head, 32);  // four pen widths
    const std::vector<InkPoint> points = ArrowOutline(tail, tip, head, kSpacing);
    EXPECT_LE(LongestStep(points), kSpacing + 1e-3f);
    EXPECT_FLOAT_EQ(points.front().x, tail.x);
    EXPECT_FLOAT_EQ(points.front().y, tail.y);
    // Everything off the shaft lies within the head's reach of the tip, on both sides
    // of the shaft and behind the tip.
    float leftmost = 0, rightmost = 0;
    for (const InkPoint& p : points) {
        if (ToSegment(p, tail, tip) < 0.01f)
            continue;
        EXPECT_LE(Distance(p, tip), head + 1e-3f);
        const float side = ((tip.x - tail.x) * (p.y - tail.y) - (tip.y - tail.y) * (p.x - tail.x)) /
                           Distance(tail, tip);
        leftmost = std::min(leftmost, side);
        rightmost = std::max(rightmost, side);
        const float along =
            ((p.x - tail.x) * (tip.x - tail.x) + (p.y - tail.y) * (tip.y - tail.y)) /
            Distance(tail, tip);
        EXPECT_LT(along, Distance(tail, tip));
    }
    const float barb = head * std::sin(kArrowBarbAngle);
    EXPECT_NEAR(leftmost, -barb, 0.01f);
    EXPECT_NEAR(rightmost, barb, 0.01f);
    // The head's size: never more than 0.4 of the shaft, at least 10 units.
    EXPECT_FLOAT_EQ(ArrowHeadLength(50, 8), 20);
    EXPECT_FLOAT_EQ(ArrowHeadLength(500, 1), 10);
    EXPECT_FLOAT_EQ(ArrowHeadLength(500, 20), 80);
}

TEST(ShapeOutline, PolylinePointsKeepTheVerticesAndSkipEmptySides) {
    const InkPoint triangle[] = {{0, 0}, {60, 0}, {60, 0}, {0, 80}};
    const std::vector<InkPoint> closed = PolylinePoints(triangle, true, 7);
    for (const InkPoint& v : triangle)
        EXPECT_TRUE(Contains(closed, v));
    EXPECT_LE(LongestStep(closed), 7 + 1e-3f);
    for (size_t i = 1; i < closed.size(); ++i)
        EXPECT_GT(Distance(closed[i - 1], closed[i]), 0.1f) << i;
    // Sides of 60 (in two halves), 100 and 80 units, steps of at most 7 units, and the
    // start again at the end.
    EXPECT_EQ(closed.size(), 5u + 15u + 12u + 5u + 1u);
    const std::vector<InkPoint> open = PolylinePoints(triangle, false, 7);
    EXPECT_FLOAT_EQ(open.front().x, 0);
    EXPECT_FLOAT_EQ(open.back().y, 80);
}

// The boxes of a moving figure cover its band and no more than about twice it.
TEST(ShapeOutline, CoveringBoxesFollowTheOutline) {
    struct Case {
        const char* name;
        std::vector<InkPoint> points;
        size_t maxBoxes;
    };
    const Case cases[] = {
        {"rectangle", RectangleOutline({100, 100}, {700, 500}, kSpacing), 9},
        {"ellipse", EllipseOutline(EllipseInBox({100, 100}, {700, 500}), kSpacing), 20},
        {"arrow", ArrowOutline({100, 500}, {700, 100}, 40, kSpacing), 12},
        {"dot", {{5, 5}}, 1},
    };
    const float margin = 6;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<InkRect> boxes = CoveringBoxes(c.points, margin);
        EXPECT_LE(boxes.size(), c.maxBoxes);
        float area = 0, length = 0;
        for (const InkRect& b : boxes)
            area += b.w * b.h;
        for (size_t i = 1; i < c.points.size(); ++i)
            length += Distance(c.points[i - 1], c.points[i]);
        const float band = (length + 2 * margin) * 2 * margin;
        EXPECT_LE(area, 3 * band + static_cast<float>(boxes.size()) * 64 * 64);
        if (c.points.size() > 1) {
            // Far less than the box over the whole figure.
            InkRect hull = boxes.front();
            for (const InkRect& b : boxes) {
                const float right = std::max(hull.x + hull.w, b.x + b.w);
                const float bottom = std::max(hull.y + hull.h, b.y + b.h);
                hull.x = std::min(hull.x, b.x);
                hull.y = std::min(hull.y, b.y);
                hull.w = right - hull.x;
                hull.h = bottom - hull.y;
            }
            EXPECT_LE(area, 0.4f * hull.w * hull.h);
        }
        // Every point's square of the margin lies in a box, and every segment in one.
        auto inside = [&](InkPoint p, const InkRect& b) {
            return p.x - margin >= b.x - 1e-3f && p.x + margin <= b.x + b.w + 1e-3f &&
                   p.y - margin >= b.y - 1e-3f && p.y + margin <= b.y + b.h + 1e-3f;
        };
        for (size_t i = 0; i < c.points.size(); ++i) {
            const InkPoint a = c.points[i], b = c.points[i + 1 < c.points.size() ? i + 1 : i];
            EXPECT_TRUE(
                std::any_of(boxes.begin(), boxes.end(),
                            [&](const InkRect& box) { return inside(a, box) && inside(b, box); }))
                << "segment " << i;
        }
        // Merging keeps the cover and never grows it.
        const std::vector<InkRect> before = boxes;
        boxes.insert(boxes.end(), before.begin(), before.end());
        MergeBoxes(boxes);
        EXPECT_LE(boxes.size(), before.size());
        float merged = 0;
        for (const InkRect& b : boxes)
            merged += b.w * b.h;
        EXPECT_LE(merged, area + 1e-2f * area + 1);
    }
}

// Every outline takes its counts of steps from one place: finite, at least one, capped.
TEST(ShapeOutline, AStepCountIsBoundedWhateverTheLengthAndSpacing) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Case {
        float length, spacing;
        size_t steps;
    };
    const Case cases[] = {
        {10, 3, 4},
        {9, 3, 3},
        {0.5f, 3, 1},
        {0, 3, 1},
        {-5, 3, 1},
        {kNaN, 3, 1},
        {-kInf, 3, 1},
        {kInf, 3, kMaxOutlineSteps},
        {1e9f, 3, kMaxOutlineSteps},
        {std::numeric_limits<float>::max(), 0.5f, kMaxOutlineSteps},
        {3.0f * (kMaxOutlineSteps - 1), 3, kMaxOutlineSteps - 1},
        {3.0f * kMaxOutlineSteps, 3, kMaxOutlineSteps},
        {10, kNaN, 1000},  // the least spacing
        {10, 0, 1000},
        {10, -1, 1000},
        {10, 1e-30f, 1000},
        {10, kInf, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OutlineSteps(c.length, c.spacing), c.steps) << c.length << " at " << c.spacing;
}

// Sides and spacings no pointer makes, but a damaged file or a driver's garbage could:
// the point counts stay bounded (a cast of NaN or of 10^30 to a count is undefined, and
// 10^9 units at 3 asked for gigabytes) and what comes out is finite or nothing.
TEST(ShapeOutline, HugeOrNonFiniteSidesAndSpacingsGiveFewFinitePoints) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr float kMax = std::numeric_limits<float>::max();
    // Far more than any figure on a screen has, far less than a gigabyte.
    constexpr size_t kFewEnough = 1 << 20;
    const InkPoint triangle[] = {{0, 0}, {60, 0}, {0, 80}};
    const InkPoint farTriangle[] = {{0, 0}, {1e30f, 0}, {0, 80}};
    const InkPoint nanTriangle[] = {{0, 0}, {kNaN, 0}, {0, 80}};
    const InkPoint infLine[] = {{0, 0}, {0, kInf}};
    struct Case {
        const char* name;
        std::function<std::vector<InkPoint>()> outline;
        bool drawn;  // an ordinary figure: it still has its outline
    };
    const Case cases[] = {
        {"rectangle, NaN spacing",
         [] {
             return RectangleOutline({0, 0}, {300, 200}, kNaN);
         },
         true},
        {"rectangle, infinite spacing",
         [] {
             return RectangleOutline({0, 0}, {300, 200}, kInf);
         },
         true},
        {"rectangle, no spacing",
         [] {
             return RectangleOutline({0, 0}, {300, 200}, 0);
         },
         true},
        {"rectangle, negative spacing",
         [] {
             return RectangleOutline({0, 0}, {300, 200}, -3);
         },
         true},
        {"rectangle, sides of 1e9",
         [] {
             return RectangleOutline({0, 0}, {1e9f, 1e9f}, 3);
         },
         false},
        {"rectangle, sides of 1e30",
         [] {
             return RectangleOutline({0, 0}, {1e30f, 5}, 3);
         },
         false},
        {"rectangle, the largest floats",
         [] {
             return RectangleOutline({-kMax, -kMax}, {kMax, kMax}, 3);
         },
         false},
        {"rectangle, NaN corner",
         [] {
             return RectangleOutline({kNaN, 0}, {300, 200}, 3);
         },
         false},
        {"rectangle, infinite corner",
         [] {
             return RectangleOutline({0, 0}, {kInf, 200}, 3);
         },
         false},
        {"ellipse, NaN spacing",
         [] {
             return EllipseOutline(EllipseInBox({0, 0}, {300, 200}), kNaN);
         },
         true},
        {"ellipse, radius 1e9",
         [] {
             return EllipseOutline({{0, 0}, 1e9f, 5, 0}, 3);
         },
         false},
        {"ellipse, radius 1e30",
         [] {
             return EllipseOutline({{0, 0}, 1e30f, 1e30f, 0}, 3);
         },
         false},
        {"ellipse, infinite radius",
         [] {
             return EllipseOutline({{0, 0}, kInf, 5, 0}, 3);
         },
         false},
        {"ellipse, NaN radius",
         [] {
             return EllipseOutline({{0, 0}, 50, kNaN, 0}, 3);
         },
         false},
        {"ellipse, NaN angle",
         [] {
             return EllipseOutline({{0, 0}, 50, 40, kNaN}, 3);
         },
         false},
        {"ellipse, centre at the largest float",
         [] {
             return EllipseOutline({{kMax, kMax}, 1e38f, 1e38f, 0}, 1e36f);
         },
         false},
        {"polyline, NaN spacing", [&] { return PolylinePoints(triangle, true, kNaN); }, true},
        {"polyline, a vertex at 1e30", [&] { return PolylinePoints(farTriangle, true, 3); }, false},
        {"polyline, a NaN vertex", [&] { return PolylinePoints(nanTriangle, true, 3); }, false},
        {"open polyline, an infinite vertex", [&] { return PolylinePoints(infLine, false, 3); },
         false},
        {"arrow, NaN head",
         [] {
             return ArrowOutline({0, 0}, {300, 100}, kNaN, 3);
         },
         false},
        {"arrow, NaN spacing",
         [] {
             return ArrowOutline({0, 0}, {300, 100}, 30, kNaN);
         },
         true},
        {"arrow, tip at 1e30",
         [] {
             return ArrowOutline({0, 0}, {1e30f, 0}, ArrowHeadLength(1e30f, 8), 3);
         },
         false},
        {"recognised ellipse of radius 1e30",
         [] {
             RecognisedShape shape;
             shape.kind = ShapeKind::Ellipse;
             shape.ellipse = {{0, 0}, 1e30f, 1e30f, 0};
             return ShapePoints(shape, 3);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<InkPoint> points = c.outline();
        EXPECT_LE(points.size(), kFewEnough);
        const size_t notFinite = std::count_if(points.begin(), points.end(), [](InkPoint p) {
            return !std::isfinite(p.x) || !std::isfinite(p.y);
        });
        EXPECT_EQ(notFinite, 0u) << "of " << points.size();
        if (c.drawn) {
            EXPECT_GT(points.size(), 3u);
        }
    }
}

}  // namespace
}  // namespace tpt

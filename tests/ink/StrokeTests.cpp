#include "common/Paint.h"
#include "tool/ink/Stroke.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tpt {
namespace {

std::vector<InkPoint> Line(int count, float spacing, float y = 0) {
    std::vector<InkPoint> points;
    for (int i = 0; i < count; ++i)
        points.push_back({spacing * static_cast<float>(i), y});
    return points;
}

struct WidthCase {
    const char* name;
    std::vector<InkPoint> points;
    float width;
    bool taperStart;
    bool taperEnd;
    std::vector<std::pair<size_t, float>> expected;  // index, width
};

TEST(StrokeWidths, MatchTheBrushModel) {
    const std::vector<WidthCase> cases = {
        {"one point is 0.85 W", {{100, 100}}, 10, true, true, {{0, 8.5f}}},
        {"one point has no floor", {{5, 5}}, 0.5f, true, true, {{0, 0.425f}}},
        {"two points tapered", {{0, 0}, {3, 4}}, 10, true, true, {{0, 3.9725f}, {1, 3.9725f}}},
        {"two points untapered", {{0, 0}, {3, 4}}, 10, false, false, {{0, 9.4583f}, {1, 9.4583f}}},
        {"twelve points 10 px apart",
         Line(12, 10),
         8.64f,
         true,
         true,
         {{5, 7.5567f},
          {6, 7.5567f},
          {0, 3.1738f},
          {11, 3.1738f},
          {1, 7.5567f * 0.536f},
          {2, 7.5567f * 0.652f},
          {3, 7.5567f * 0.768f},
          {4, 7.5567f * 0.884f},
          {10, 7.5567f * 0.536f},
          {7, 7.5567f * 0.884f}}},
        {"twelve points 30 px apart",
         Line(12, 30),
         8.64f,
         true,
         true,
         {{5, 6.3936f}, {6, 6.3936f}}},
        {"fast and tapered stays at 0.7",
         {{0, 0}, {100, 0}},
         1,
         true,
         true,
         {{0, 0.7f}, {1, 0.7f}}},
    };
    for (const WidthCase& c : cases) {
        SCOPED_TRACE(c.name);
        Stroke stroke(c.points, 0xFF000000, c.width, c.taperStart, c.taperEnd);
        const std::vector<float> widths = stroke.ComputeWidths();
        ASSERT_EQ(widths.size(), c.points.size());
        for (auto [index, value] : c.expected)
            EXPECT_NEAR(widths[index], value, 2e-3) << index;
    }
}

TEST(StrokeWidths, SmoothingAveragesSevenSamplesCutAtTheEnds) {
    // The first gap is wide (s = 1), the rest are tiny (s = 0): f = 0.74, 0.74, 1, 1, ...
    std::vector<InkPoint> points = {{0, 0}, {30, 0}};
    for (int i = 2; i < 12; ++i)
        points.push_back({30, 0});
    Stroke stroke(points, 0, 10, false, false);
    const std::vector<float> w = stroke.ComputeWidths();
    EXPECT_NEAR(w[0], 10 * (0.74f + 0.74f + 1 + 1) / 4, 1e-4);  // samples 0..3
    EXPECT_NEAR(w[3], 10 * (0.74f + 0.74f + 5) / 7, 1e-4);      // samples 0..6
    EXPECT_NEAR(w[4], 10 * (0.74f + 6) / 7, 1e-4);              // samples 1..7
    EXPECT_NEAR(w[5], 10.0f, 1e-4);                             // samples 2..8
    EXPECT_NEAR(w[11], 10.0f, 1e-4);
}

TEST(StrokeWidths, TaperLengthGrowsWithThePointCount) {
    const std::vector<std::pair<int, size_t>> cases = {{2, 1}, {3, 1}, {4, 2}, {5, 2},  {6, 3},
                                                       {7, 3}, {8, 4}, {9, 4}, {10, 5}, {40, 5}};
    for (auto [count, k] : cases) {
        SCOPED_TRACE(count);
        const std::vector<InkPoint> points = Line(count, 10);
        const std::vector<float> plain = Stroke(points, 0, 10, false, false).ComputeWidths();
        const std::vector<float> start = Stroke(points, 0, 10, true, false).ComputeWidths();
        const std::vector<float> end = Stroke(points, 0, 10, false, true).ComputeWidths();
        for (size_t i = 0; i < points.size(); ++i) {
            const float factor = i < k ? 0.42f + 0.58f * static_cast<float>(i) / k : 1.0f;
            EXPECT_NEAR(start[i], plain[i] * factor, 1e-4) << "start " << i;
            EXPECT_NEAR(end[points.size() - 1 - i], plain[points.size() - 1 - i] * factor, 1e-4)
                << "end " << i;
        }
    }
}

TEST(StrokeWidths, NoSampleBelowTheFloor) {
    std::vector<InkPoint> points;
    for (int i = 0; i < 30; ++i)
        points.push_back({static_cast<float>(i * i * 7 % 500), 0});
    for (float w : Stroke(points, 0, 1.2f, true, true).ComputeWidths())
        EXPECT_GE(w, 0.7f);
}

TEST(StrokeOutline, DotIsADiscWithBounds) {
    Stroke dot({{100, 100}}, 0xFF112233, 10, true, true);
    EXPECT_FALSE(dot.IsDirty());
    EXPECT_TRUE(dot.OutlinePolygon().empty());
    EXPECT_FLOAT_EQ(dot.DotDiameter(), 8.5f);
    const InkRect b = dot.Bounds();
    EXPECT_FLOAT_EQ(b.x, 93.75f);
    EXPECT_FLOAT_EQ(b.y, 93.75f);
    EXPECT_FLOAT_EQ(b.w, 12.5f);
    EXPECT_FLOAT_EQ(b.h, 12.5f);

    Gdiplus::GraphicsPath* path = dot.Outline();
    ASSERT_NE(path, nullptr);
    Gdiplus::RectF pathBounds;
    path->GetBounds(&pathBounds);
    EXPECT_NEAR(pathBounds.X, 95.75f, 0.01f);
    EXPECT_NEAR(pathBounds.Width, 8.5f, 0.01f);
    EXPECT_TRUE(path->IsVisible(100.0f, 100.0f));
    EXPECT_FALSE(path->IsVisible(100.0f, 104.5f));
}

TEST(StrokeOutline, SidesFollowTheNormalsAndCloseInOneFigure) {
    Stroke stroke({{0, 0}, {3, 4}}, 0, 10, false, false);
    const float h = 9.4583f / 2;
    // Direction (3, 4) / 5, normal (-0.8, 0.6): A0 A1 B1 B0.
    const std::vector<InkPoint> expected = {{-0.8f * h, 0.6f * h},
                                            {3 - 0.8f * h, 4 + 0.6f * h},
                                            {3 + 0.8f * h, 4 - 0.6f * h},
                                            {0.8f * h, -0.6f * h}};
    ASSERT_EQ(stroke.OutlinePolygon().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(stroke.OutlinePolygon()[i].x, expected[i].x, 1e-3) << i;
        EXPECT_NEAR(stroke.OutlinePolygon()[i].y, expected[i].y, 1e-3) << i;
    }
    const InkRect b = stroke.Bounds();
    EXPECT_NEAR(b.x, -h - 2, 1e-3);
    EXPECT_NEAR(b.y, -h - 2, 1e-3);
    EXPECT_NEAR(b.w, 3 + 2 * (h + 2), 1e-3);
    EXPECT_NEAR(b.h, 4 + 2 * (h + 2), 1e-3);

    Gdiplus::GraphicsPath* path = stroke.Outline();
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->GetPointCount(), 4);
    EXPECT_EQ(path->GetFillMode(), Gdiplus::FillModeWinding);
    std::vector<BYTE> types(4);
    path->GetPathTypes(types.data(), 4);
    EXPECT_EQ(types[0] & Gdiplus::PathPointTypePathTypeMask, Gdiplus::PathPointTypeStart);
    EXPECT_TRUE(types[3] & Gdiplus::PathPointTypeCloseSubpath);
    EXPECT_TRUE(path->IsVisible(1.5f, 2.0f));
}

TEST(StrokeOutline, PinchesWhereTheNeighboursCoincide) {
    // The pointer went out and came back exactly: the turning sample has no normal.
    Stroke stroke({{0, 0}, {10, 0}, {20, 0}, {10, 0}, {0, 0}}, 0, 10, false, false);
    const std::vector<InkPoint>& poly = stroke.OutlinePolygon();
    ASSERT_EQ(poly.size(), 10u);
    EXPECT_FLOAT_EQ(poly[2].x, 20);
    EXPECT_FLOAT_EQ(poly[2].y, 0);
    EXPECT_FLOAT_EQ(poly[7].x, 20);
    EXPECT_FLOAT_EQ(poly[7].y, 0);
    EXPECT_GT(std::fabs(poly[1].y - poly[8].y), 1.0f);  // full width next to the pinch
}

TEST(StrokeOutline, IntersectsCountsTouchingEdges) {
    Stroke dot({{100, 100}}, 0, 10, true, true);  // bounds 93.75 .. 106.25
    const std::vector<std::pair<InkRect, bool>> cases = {
        {{106.25f, 100, 5, 5}, true},  // left edge on the right bound
        {{106.3f, 100, 5, 5}, false},  //
        {{80, 80, 13.75f, 13.75f}, true}, {{80, 80, 13.7f, 13.7f}, false},
        {{0, 106.25f, 500, 1}, true},     {{0, 106.3f, 500, 1}, false},
        {{95, 95, 1, 1}, true},    // inside
        {{0, 0, 500, 500}, true},  // around
    };
    for (const auto& [rect, hit] : cases) {
        EXPECT_EQ(dot.Intersects(rect), hit) << rect.x << "," << rect.y << " " << rect.w;
    }
}

TEST(StrokeLifecycle, CopyIsRebuiltOnFirstUseMoveKeepsTheOutline) {
    Stroke original({{0, 0}, {10, 5}, {20, 0}}, 0xFF00FF00, 6, true, false);
    Gdiplus::GraphicsPath* path = original.Outline();
    ASSERT_NE(path, nullptr);

    Stroke copy(original);
    EXPECT_TRUE(copy.IsDirty());
    EXPECT_FALSE(copy.HasPath());
    EXPECT_FLOAT_EQ(copy.Bounds().w, 0);
    EXPECT_EQ(copy.Points().size(), 3u);
    EXPECT_EQ(copy.Color(), 0xFF00FF00u);
    EXPECT_TRUE(copy.TaperStart());
    EXPECT_FALSE(copy.TaperEnd());
    EXPECT_TRUE(copy.Intersects({0, 0, 1, 1}));
    EXPECT_FALSE(copy.IsDirty());
    EXPECT_FLOAT_EQ(copy.Bounds().x, original.Bounds().x);
    EXPECT_FLOAT_EQ(copy.Bounds().w, original.Bounds().w);
    ASSERT_NE(copy.Outline(), nullptr);
    EXPECT_NE(copy.Outline(), path);

    Stroke assigned({{50, 50}}, 0, 1, false, false);
    assigned = original;
    EXPECT_TRUE(assigned.IsDirty());
    EXPECT_EQ(assigned.Points().size(), 3u);

    Stroke moved(std::move(original));
    EXPECT_EQ(moved.Outline(), path);
    EXPECT_FALSE(moved.IsDirty());
    EXPECT_EQ(moved.Points().size(), 3u);
    Stroke moveAssigned({{1, 1}}, 0, 1, false, false);
    moveAssigned = std::move(moved);
    EXPECT_EQ(moveAssigned.Outline(), path);
}

TEST(StrokeLifecycle, AddPointRebuildsBoundsAndOutline) {
    Stroke stroke({{10, 10}}, 0, 4, true, true);
    ASSERT_NE(stroke.Outline(), nullptr);
    stroke.AddPoint({60, 10});
    EXPECT_FALSE(stroke.IsDirty());
    EXPECT_FALSE(stroke.HasPath());  // made again when next filled
    EXPECT_EQ(stroke.OutlinePolygon().size(), 4u);
    EXPECT_GT(stroke.Bounds().w, 50.0f);
    Gdiplus::GraphicsPath* path = stroke.Outline();
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->GetPointCount(), 4);
}

// --- erasing -------------------------------------------------------------------------------

std::vector<float> WidthsOf(const Stroke& s) {
    return s.ComputeWidths();
}

TEST(EraseStrokes, CutInTheMiddleKeepsOneTaperEach) {
    std::vector<Stroke> strokes;
    strokes.emplace_back(Line(21, 10), 0xFFFF0000, 8, true, true);  // x = 0 .. 200
    const std::vector<Stroke> result = EraseStrokes(strokes, 100, 0, 15, 10);
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result[0].Points().size(), 9u);  // 0 .. 80
    EXPECT_FLOAT_EQ(result[0].Points().back().x, 80);
    EXPECT_EQ(result[1].Points().size(), 9u);  // 120 .. 200
    EXPECT_FLOAT_EQ(result[1].Points().front().x, 120);
    EXPECT_TRUE(result[0].TaperStart());
    EXPECT_FALSE(result[0].TaperEnd());
    EXPECT_FALSE(result[1].TaperStart());
    EXPECT_TRUE(result[1].TaperEnd());
    for (const Stroke& s : result) {
        EXPECT_EQ(s.Color(), 0xFFFF0000u);
        EXPECT_FLOAT_EQ(s.Width(), 8);
        EXPECT_FALSE(s.IsDirty());  // fragments are built at once
    }
    // Blunt where cut: the cut ends have their full width.
    const std::vector<float> first = WidthsOf(result[0]), second = WidthsOf(result[1]);
    EXPECT_NEAR(first.front() / first[4], 0.42f, 1e-3);
    EXPECT_NEAR(first.back(), first[4], 1e-3);
    EXPECT_NEAR(second.front(), second[4], 1e-3);
    EXPECT_NEAR(second.back() / second[4], 0.42f, 1e-3);
    // The input is left as it was.
    EXPECT_EQ(strokes[0].Points().size(), 21u);
}

TEST(EraseStrokes, SegmentBetweenUncoveredPointsIsNeverCut) {
    std::vector<Stroke> strokes;
    strokes.emplace_back(std::vector<InkPoint>{{0, 0}, {100, 0}}, 0xFF0000FF, 5, true, true);
    const std::vector<Stroke> result = EraseStrokes(strokes, 50, 0, 10, 10);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].Points().size(), 2u);
    EXPECT_TRUE(result[0].TaperStart());
    EXPECT_TRUE(result[0].TaperEnd());
}

TEST(EraseStrokes, LoneUncoveredPointBetweenCoveredOnesGoes) {
    std::vector<Stroke> strokes;
    strokes.emplace_back(
        std::vector<InkPoint>{{0, 0}, {10, 0}, {20, 0}, {20, 30}, {25, 0}, {40, 0}, {50, 0}}, 0, 5,
        true, true);
    const std::vector<Stroke> result = EraseStrokes(strokes, 22, 0, 5, 5);
    ASSERT_EQ(result.size(), 2u);
    for (const Stroke& s : result) {
        ASSERT_EQ(s.Points().size(), 2u);
        for (const InkPoint& p : s.Points())
            EXPECT_NE(p.y, 30);
    }
    EXPECT_FLOAT_EQ(result[0].Points()[1].x, 10);
    EXPECT_FLOAT_EQ(result[1].Points()[0].x, 40);
}

TEST(EraseStrokes, DotMeetingTheRectangleGoesEvenWithItsCentreOutside) {
    std::vector<Stroke> strokes;
    strokes.emplace_back(std::vector<InkPoint>{{100, 100}}, 0, 10, true, true);  // to 106.25
    strokes.emplace_back(std::vector<InkPoint>{{300, 100}}, 0, 10, true, true);
    const std::vector<Stroke> result = EraseStrokes(strokes, 110, 100, 5, 5);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_FLOAT_EQ(result[0].Points()[0].x, 300);
}

TEST(EraseStrokes, UncoveredStrokeMeetingTheBoundsComesBackIdentical) {
    std::vector<Stroke> strokes;
    strokes.emplace_back(Line(6, 10), 0xFF123456, 8, true, false);  // bounds reach y = 8.6
    const std::vector<Stroke> result = EraseStrokes(strokes, 25, 12, 20, 4);
    ASSERT_EQ(result.size(), 1u);
    const Stroke& s = result[0];
    ASSERT_EQ(s.Points().size(), 6u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(s.Points()[i].x, 10.0f * i);
    EXPECT_EQ(s.Color(), 0xFF123456u);
    EXPECT_FLOAT_EQ(s.Width(), 8);
    EXPECT_TRUE(s.TaperStart());
    EXPECT_FALSE(s.TaperEnd());
    EXPECT_EQ(WidthsOf(s), WidthsOf(strokes[0]));
}

TEST(EraseStrokes, KeepsDrawingOrderAndCopiesUntouchedStrokes) {
    std::vector<Stroke> strokes;
    strokes.emplace_back(Line(5, 10, 500), 0xFF000001, 4, true, true);  // far away
    strokes.emplace_back(Line(21, 10), 0xFF000002, 4, true, true);      // cut in two
    strokes.emplace_back(Line(3, 10, 800), 0xFF000003, 4, true, true);  // far away
    strokes.emplace_back(std::vector<InkPoint>{{16, 0}, {25, 1}, {34, 0}}, 0xFF000004, 4, true,
                         true);  // wholly covered
    const std::vector<Stroke> result = EraseStrokes(strokes, 25, 0, 10, 3);
    std::vector<uint32_t> colors;
    for (const Stroke& s : result)
        colors.push_back(s.Color());
    EXPECT_EQ(colors, (std::vector<uint32_t>{0xFF000001, 0xFF000002, 0xFF000002, 0xFF000003}));
    EXPECT_TRUE(result[0].IsDirty());           // a copy, rebuilt on first use
    EXPECT_EQ(result[1].Points().size(), 2u);   // 0, 10
    EXPECT_EQ(result[2].Points().size(), 17u);  // 40 .. 200
}

TEST(EraseStrokes, PointOnTheRectangleEdgeIsCovered) {
    std::vector<Stroke> strokes;
    strokes.emplace_back(std::vector<InkPoint>{{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}}, 0, 2,
                         false, false);
    const std::vector<Stroke> result = EraseStrokes(strokes, 15, 0, 5, 0);  // covers 10 and 20
    ASSERT_EQ(result.size(), 1u);
    EXPECT_FLOAT_EQ(result[0].Points()[0].x, 30);
}

}  // namespace
}  // namespace tpt

/*
 * Checks an ink stroke's geometry: the width at each sample, the outline built from the widths,
 * cutting by a rectangle, growth by appended points, the partial outline near an area and pen
 * pressure. Points go in and widths come out of ComputeWidths; these set the corners of
 * OutlinePolygon, which holds one side forwards and the other backwards, and Outline gives the
 * same shape as a GDI+ path. Line supplies evenly spaced points, so the speed part of the width is
 * constant and the other effects can be worked out by hand. Growth is judged against a stroke
 * built whole from the same points, and partial outlines against the pixels of the whole one. A
 * copied stroke starts without its derived geometry, so checks of that state must come before any
 * call that builds it.
 */
#include "common/Paint.h"
#include "tool/ink/PenStyle.h"
#include "tool/ink/Stroke.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tpt {
namespace {

// Puts the points on a horizontal line at the given y, starting at x = 0. The last one lies at
// spacing * (count - 1), so Line(12, 10) ends at x = 110, not 120.
std::vector<InkPoint> Line(int count, float spacing, float y = 0) {
    std::vector<InkPoint> points;
    for (int i = 0; i < count; ++i)
        points.push_back({spacing * static_cast<float>(i), y});
    return points;
}

// One row of the width table. The expected list names just the samples worth checking, in any
// order, and each index must be below the number of points because it is used unchecked.
struct WidthCase {
    const char* name;
    std::vector<InkPoint> points;
    float width;
    bool taperStart;
    bool taperEnd;
    std::vector<std::pair<size_t, float>> expected;  // index, width
};

// The expected numbers follow W * (1 - 0.26 s), where s is the distance between points over 2.4 W,
// held to at most 1. With W = 10 and a step of 5, s = 5 / 24 gives 9.4583, and the taper's end
// factor 0.42 makes that 3.9725. With W = 8.64, 10 px gives 7.5567, while 30 px exceeds 20.736 and
// gives 8.64 * 0.74 = 6.3936. Products under 0.7 are raised to 0.7, but a lone point is plainly
// 0.85 W.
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
        // Fatal on purpose: the loop below indexes the widths, so a wrong size must end the test
        // first.
        ASSERT_EQ(widths.size(), c.points.size());
        for (auto [index, value] : c.expected)
            EXPECT_NEAR(widths[index], value, 2e-3) << index;
    }
}

TEST(StrokeWidths, SmoothingAveragesSevenSamplesCutAtTheEnds) {
    // The first gap is wide (s = 1), the rest are tiny (s = 0): f = 0.74, 0.74, 1, 1, ...
    std::vector<InkPoint> points = {{0, 0}, {30, 0}};
    // Repeating one position makes every later gap zero. Sample 0 has no gap before it and takes
    // that of sample 1, which is why 0.74 appears twice in the sums below.
    for (int i = 2; i < 12; ++i)
        points.push_back({30, 0});
    Stroke stroke(points, 0, 10, false, false);
    const std::vector<float> w = stroke.ComputeWidths();
    // At the start the window holds four samples and is divided by four, not seven, giving 8.7.
    // Dividing by seven throughout would thin the ends even without a taper.
    EXPECT_NEAR(w[0], 10 * (0.74f + 0.74f + 1 + 1) / 4, 1e-4);  // samples 0..3
    EXPECT_NEAR(w[3], 10 * (0.74f + 0.74f + 5) / 7, 1e-4);      // samples 0..6
    EXPECT_NEAR(w[4], 10 * (0.74f + 6) / 7, 1e-4);              // samples 1..7
    // Sample 5 is the first whose window, three samples to either side, no longer reaches sample
    // 1, so the fast start has no effect from here on.
    EXPECT_NEAR(w[5], 10.0f, 1e-4);                             // samples 2..8
    EXPECT_NEAR(w[11], 10.0f, 1e-4);
}

TEST(StrokeWidths, TaperLengthGrowsWithThePointCount) {
    // Pairs of point count and taper length k. The length is half the count rounded down, and
    // stops at 5, so the two tapers of a short stroke never overlap.
    const std::vector<std::pair<int, size_t>> cases = {{2, 1}, {3, 1}, {4, 2}, {5, 2},  {6, 3},
                                                       {7, 3}, {8, 4}, {9, 4}, {10, 5}, {40, 5}};
    for (auto [count, k] : cases) {
        SCOPED_TRACE(count);
        const std::vector<InkPoint> points = Line(count, 10);
        // The untapered widths are the baseline. Speed and smoothing are the same in all three
        // strokes, so dividing them out leaves the taper factor alone.
        const std::vector<float> plain = Stroke(points, 0, 10, false, false).ComputeWidths();
        const std::vector<float> start = Stroke(points, 0, 10, true, false).ComputeWidths();
        const std::vector<float> end = Stroke(points, 0, 10, false, true).ComputeWidths();
        for (size_t i = 0; i < points.size(); ++i) {
            // The taper starts at 0.42 and would reach 1 at sample k, which is already outside it.
            // For 8 points k is 4, and the factors are 0.42, 0.565, 0.71 and 0.855.
            const float factor = i < k ? 0.42f + 0.58f * static_cast<float>(i) / k : 1.0f;
            EXPECT_NEAR(start[i], plain[i] * factor, 1e-4) << "start " << i;
            // The end taper is the mirror image: the same factor applies when counting back from
            // the last sample.
            EXPECT_NEAR(end[points.size() - 1 - i], plain[points.size() - 1 - i] * factor, 1e-4)
                << "end " << i;
        }
    }
}

// The thinnest product here is 1.2 * 0.74 * 0.42, about 0.37, so the floor really takes effect at
// the tapered ends. The remainder makes the points jump back and forth at uneven distances.
TEST(StrokeWidths, NoSampleBelowTheFloor) {
    std::vector<InkPoint> points;
    for (int i = 0; i < 30; ++i)
        points.push_back({static_cast<float>(i * i * 7 % 500), 0});
    for (float w : Stroke(points, 0, 1.2f, true, true).ComputeWidths())
        EXPECT_GE(w, 0.7f);
}

// A single point has no direction and so no polygon; it is a disc 0.85 * 10 = 8.5 wide. The bounds
// add 2 px beyond the radius: 100 - 4.25 - 2 = 93.75, and 2 * 6.25 = 12.5.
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
    // The path is the bare disc without the 2 px margin, so it begins at 100 - 4.25 = 95.75. The
    // point at y = 104.5 is therefore outside it, though still inside the bounds.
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
    // The bounds are the box of the sample points widened by half the width plus 2 on every side.
    // They are not fitted to the corners, which reach only 0.8 h sideways here.
    const InkRect b = stroke.Bounds();
    EXPECT_NEAR(b.x, -h - 2, 1e-3);
    EXPECT_NEAR(b.y, -h - 2, 1e-3);
    EXPECT_NEAR(b.w, 3 + 2 * (h + 2), 1e-3);
    EXPECT_NEAR(b.h, 4 + 2 * (h + 2), 1e-3);

    Gdiplus::GraphicsPath* path = stroke.Outline();
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->GetPointCount(), 4);
    // Winding fill keeps the ink solid where a stroke crosses itself; alternate filling would
    // leave holes in the overlaps.
    EXPECT_EQ(path->GetFillMode(), Gdiplus::FillModeWinding);
    std::vector<BYTE> types(4);
    path->GetPathTypes(types.data(), 4);
    // GDI+ keeps flags such as the close mark in the upper bits of the type byte, so the point
    // type has to be masked out before it is compared.
    EXPECT_EQ(types[0] & Gdiplus::PathPointTypePathTypeMask, Gdiplus::PathPointTypeStart);
    EXPECT_TRUE(types[3] & Gdiplus::PathPointTypeCloseSubpath);
    EXPECT_TRUE(path->IsVisible(1.5f, 2.0f));
}

// A closed outline (an ellipse's) turns at its first point as anywhere else: its two
// cut ends lie on one line, with no sliver between them for anti-aliasing to show.
TEST(StrokeOutline, AClosedOutlineMeetsItselfWithoutASliver) {
    Stroke ellipse = StoredFigure(PenKindEllipse, {100, 100}, {400, 300}, 0xFF112233, 8.64f);
    // The ends must be the same point exactly, not merely close; otherwise the corner checks below
    // would be comparing two separate ends.
    ASSERT_EQ(ellipse.Points().front().x, ellipse.Points().back().x);
    ASSERT_EQ(ellipse.Points().front().y, ellipse.Points().back().y);
    const std::vector<InkPoint> polygon = ellipse.OutlinePolygon();  // A0 .. An-1, Bn-1 .. B0
    const size_t n = polygon.size() / 2;
    // Guards the indices below, and rules out a figure so small that its ends would meet
    // trivially.
    ASSERT_GT(n, 2u);
    EXPECT_NEAR(polygon[0].x, polygon[n - 1].x, 1e-3);
    EXPECT_NEAR(polygon[0].y, polygon[n - 1].y, 1e-3);
    EXPECT_NEAR(polygon[n].x, polygon[2 * n - 1].x, 1e-3);
    EXPECT_NEAR(polygon[n].y, polygon[2 * n - 1].y, 1e-3);
    // An open stroke keeps its ends cut straight across its own direction.
    Stroke open({{0, 0}, {10, 0}, {10, 10}}, 0, 10, false, false, StrokeProfile::Uniform);
    const std::vector<InkPoint> cut = open.OutlinePolygon();
    ASSERT_EQ(cut.size(), 6u);
    // The first segment runs along x, so its normal is vertical and both corners of sample 0 keep
    // x = 0. The last segment runs along y, which keeps the corners of sample 2 at y = 10.
    EXPECT_NEAR(cut[0].x, 0, 1e-3) << "the first cut is across the first segment";
    EXPECT_NEAR(cut[2].y, 10, 1e-3) << "the last cut is across the last segment";
}

// A sample's direction comes from its two neighbours. Samples 1 and 3 both lie at (10, 0), so the
// turning sample 2 gets a zero direction and both its corners fall on the point itself. With five
// samples, corner i on one side faces corner 9 - i on the other, hence 2 with 7 and 1 with 8.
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

// The edges are inclusive on all sides: 80 + 13.75 lands exactly on the left bound 93.75 and
// counts, while 80 + 13.7 stops short. These values are exact in binary, so the touching cases do
// not hang on rounding.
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

// A copy takes the points and settings but not the derived geometry, whereas a move hands over
// everything, including the path object.
TEST(StrokeLifecycle, CopyIsRebuiltOnFirstUseMoveKeepsTheOutline) {
    Stroke original({{0, 0}, {10, 5}, {20, 0}}, 0xFF00FF00, 6, true, false);
    Gdiplus::GraphicsPath* path = original.Outline();
    ASSERT_NE(path, nullptr);

    Stroke copy(original);
    EXPECT_TRUE(copy.IsDirty());
    EXPECT_FALSE(copy.HasPath());
    // Bounds does not trigger a build: on a dirty stroke it returns an empty rectangle. Code that
    // needs real bounds from a copy must first make a call that builds them.
    EXPECT_FLOAT_EQ(copy.Bounds().w, 0);
    EXPECT_EQ(copy.Points().size(), 3u);
    EXPECT_EQ(copy.Color(), 0xFF00FF00u);
    EXPECT_TRUE(copy.TaperStart());
    EXPECT_FALSE(copy.TaperEnd());
    // Intersects builds the geometry on demand, so the checks before it see the dirty copy and
    // those after it the rebuilt one. Moving this line up would make the dirty checks fail.
    EXPECT_TRUE(copy.Intersects({0, 0, 1, 1}));
    EXPECT_FALSE(copy.IsDirty());
    EXPECT_FLOAT_EQ(copy.Bounds().x, original.Bounds().x);
    EXPECT_FLOAT_EQ(copy.Bounds().w, original.Bounds().w);
    ASSERT_NE(copy.Outline(), nullptr);
    // The copy makes a path of its own. Were the pointer shared, two strokes would own one GDI+
    // object.
    EXPECT_NE(copy.Outline(), path);

    Stroke assigned({{50, 50}}, 0, 1, false, false);
    assigned = original;
    EXPECT_TRUE(assigned.IsDirty());
    EXPECT_EQ(assigned.Points().size(), 3u);

    // This must come after the copy and the assignment, since the original is not to be read once
    // it has been moved from. The unchanged pointer shows that the path was handed over and not
    // built again.
    Stroke moved(std::move(original));
    EXPECT_EQ(moved.Outline(), path);
    EXPECT_FALSE(moved.IsDirty());
    EXPECT_EQ(moved.Points().size(), 3u);
    Stroke moveAssigned({{1, 1}}, 0, 1, false, false);
    moveAssigned = std::move(moved);
    EXPECT_EQ(moveAssigned.Outline(), path);
}

// Going from one point to two turns a disc into a polygon, so nothing of the old shape can be
// kept. The polygon and bounds are ready when AddPoint returns, but the old path is dropped and a
// new one is made only when Outline is called.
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

TEST(CutStroke, CutInTheMiddleKeepsOneTaperEach) {
    Stroke stroke(Line(21, 10), 0xFFFF0000, 8, true, true);  // x = 0 .. 200
    // The last two arguments are half extents, so the rectangle spans x = 85 to 115. It covers the
    // points at 90, 100 and 110 and leaves nine on each side.
    const auto result = CutStroke(stroke, 100, 0, 15, 10);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->size(), 2u);
    const Stroke& first = (*result)[0];
    const Stroke& second = (*result)[1];
    EXPECT_EQ(first.Points().size(), 9u);  // 0 .. 80
    EXPECT_FLOAT_EQ(first.Points().back().x, 80);
    EXPECT_EQ(second.Points().size(), 9u);  // 120 .. 200
    EXPECT_FLOAT_EQ(second.Points().front().x, 120);
    EXPECT_TRUE(first.TaperStart());
    EXPECT_FALSE(first.TaperEnd());
    EXPECT_FALSE(second.TaperStart());
    EXPECT_TRUE(second.TaperEnd());
    for (const Stroke& s : *result) {
        EXPECT_EQ(s.Color(), 0xFFFF0000u);
        EXPECT_FLOAT_EQ(s.Width(), 8);
        EXPECT_FALSE(s.IsDirty());  // fragments are built at once
    }
    // Blunt where cut: the cut ends have their full width.
    const std::vector<float> a = WidthsOf(first), b = WidthsOf(second);
    // With nine points the taper is four samples long, counted from either end, so sample 4 has
    // full width in both fragments and serves as the reference. The original ends show the factor
    // 0.42 and the cut ends a ratio of 1.
    EXPECT_NEAR(a.front() / a[4], 0.42f, 1e-3);
    EXPECT_NEAR(a.back(), a[4], 1e-3);
    EXPECT_NEAR(b.front(), b[4], 1e-3);
    EXPECT_NEAR(b.back() / b[4], 0.42f, 1e-3);
    // The input is left as it was.
    EXPECT_EQ(stroke.Points().size(), 21u);
}

// The rectangle spans x = 17 to 27 and y = -5 to 5, so (20, 30) is the one point left between two
// covered ones. A run of a single point is dropped; keeping it would leave a dot behind where the
// user erased.
TEST(CutStroke, LoneUncoveredPointBetweenCoveredOnesGoes) {
    Stroke stroke({{0, 0}, {10, 0}, {20, 0}, {20, 30}, {25, 0}, {40, 0}, {50, 0}}, 0, 5, true,
                  true);
    const auto result = CutStroke(stroke, 22, 0, 5, 5);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->size(), 2u);
    for (const Stroke& s : *result) {
        ASSERT_EQ(s.Points().size(), 2u);
        for (const InkPoint& p : s.Points())
            EXPECT_NE(p.y, 30);
    }
    EXPECT_FLOAT_EQ((*result)[0].Points()[1].x, 10);
    EXPECT_FLOAT_EQ((*result)[1].Points()[0].x, 40);
}

TEST(CutStroke, PointOnTheRectangleEdgeIsCovered) {
    Stroke stroke({{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}}, 0, 2, false, false);
    // The rectangle spans x = 10 to 20 and has no height, so points on its border are what is
    // tested. Of the rest, the point at 0 stands alone and goes, which leaves 30 and 40 as the one
    // fragment.
    const auto result = CutStroke(stroke, 15, 0, 5, 0);  // covers 10 and 20
    ASSERT_TRUE(result);
    ASSERT_EQ(result->size(), 1u);
    EXPECT_FLOAT_EQ((*result)[0].Points()[0].x, 30);
}

// What a cut leaves of a stroke: untouched (it stays as it is), fragments, or nothing.
struct CutCase {
    const char* what;
    std::vector<InkPoint> points;
    float cx, cy, ax, ay;
    // Separates two results that both have no fragments: false means CutStroke returns no value
    // and the stroke stays, true with an empty list means that it is wholly erased.
    bool touched;
    std::vector<size_t> fragmentSizes;
};

TEST(CutStroke, LeavesTheStrokeItsFragmentsOrNothing) {
    // For the stroke cut in two, the rectangle spans x = 15 to 35 and covers the points at 20 and
    // 30. That leaves 0 and 10 as one fragment and 40 to 200, seventeen points, as the other.
    const std::vector<CutCase> cases = {
        {"far away", Line(5, 10, 500), 25, 0, 10, 3, false, {}},
        {"cut in two", Line(21, 10), 25, 0, 10, 3, true, {2, 17}},
        {"wholly covered", {{16, 0}, {25, 1}, {34, 0}}, 25, 0, 10, 3, true, {}},
        // A straight segment between two uncovered points is never cut.
        {"segment across the rectangle", {{0, 0}, {100, 0}}, 50, 0, 10, 10, false, {}},
        // Bounds reach y = 8.6, yet no point is covered.
        {"bounds meet, no point covered", Line(6, 10), 25, 12, 20, 4, false, {}},
        // A dot whose bounds (to 106.25) meet the rectangle goes with its centre outside.
        {"dot touching", {{100, 100}}, 110, 100, 5, 5, true, {}},
        {"dot beside", {{300, 100}}, 110, 100, 5, 5, false, {}},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.what);
        Stroke stroke(c.points, 0xFF123456, 8, true, false);
        const std::vector<float> widthsBefore = WidthsOf(stroke);
        const auto result = CutStroke(stroke, c.cx, c.cy, c.ax, c.ay);
        ASSERT_EQ(result.has_value(), c.touched);
        if (result) {
            std::vector<size_t> sizes;
            for (const Stroke& s : *result)
                sizes.push_back(s.Points().size());
            EXPECT_EQ(sizes, c.fragmentSizes);
        }
        // Untouched or not, the stroke itself is as it was.
        EXPECT_EQ(stroke.Points().size(), c.points.size());
        // Compared exactly, because an untouched stroke must not differ even by rounding.
        EXPECT_EQ(WidthsOf(stroke), widthsBefore);
        EXPECT_FALSE(stroke.IsDirty());
    }
}

// --- growing a stroke point by point --------------------------------------------------------

// Deterministic pseudo-random numbers in [0, 1).
struct Lcg {
    uint32_t state;
    float Next() {
        state = state * 1103515245u + 12345u;
        return static_cast<float>((state >> 8) & 0xFFFF) / 65536.0f;
    }
};

struct GrowCase {
    const char* what;
    std::vector<InkPoint> points;
    float width;
    bool taperStart, taperEnd;
};

// Each case stresses a different part of growing: the taper settings, speeds below and above the
// limit, self-crossing, repeated points, and a stroke that closes and opens again.
std::vector<GrowCase> GrowCases() {
    std::vector<GrowCase> cases;
    cases.push_back({"slow line", Line(40, 2), 8.64f, true, true});
    cases.push_back({"fast line", Line(40, 30, 7), 8.64f, true, true});
    cases.push_back({"untapered", Line(30, 5), 20, false, false});
    cases.push_back({"start taper only", Line(30, 5), 3, true, false});
    cases.push_back({"end taper only", Line(30, 5), 3, false, true});
    std::vector<InkPoint> wobble;
    Lcg lcg{7};
    float x = 100, y = 100;
    for (int i = 0; i < 120; ++i) {
        // Subtracting 0.3 makes x drift right by 8 px a step on average, while y wanders without a
        // trend. With seed 7 the first step takes x from 100 to about 104.93.
        x += 40 * (lcg.Next() - 0.3f);
        y += 40 * (lcg.Next() - 0.5f);
        wobble.push_back({x, y});
    }
    cases.push_back({"random steps, thick", wobble, 45, true, true});
    std::vector<InkPoint> loop;
    for (int i = 0; i < 80; ++i) {
        const float a = static_cast<float>(i) * 0.2f;
        loop.push_back({200 + 60 * std::cos(a), 150 + 60 * std::sin(a)});  // goes round 2.5 times
    }
    cases.push_back({"loops over itself", loop, 12, true, true});
    // Equal neighbours give gaps of length zero and samples without a direction, in which a
    // division by the length would fail.
    std::vector<InkPoint> still = {{5, 5}, {5, 5}, {5, 5}, {9, 5}, {9, 5}, {5, 5}};
    for (int i = 0; i < 20; ++i)
        still.push_back({5 + static_cast<float>(i % 3), 5});
    cases.push_back({"coincident and returning points", still, 10, true, true});
    std::vector<InkPoint> ring;
    for (int i = 0; i < 40; ++i) {
        const float a = static_cast<float>(i) * 2 * 3.14159265f / 40;
        ring.push_back({300 + 50 * std::cos(a), 200 + 50 * std::sin(a)});
    }
    // Copied, not computed from the angle of a full turn, which could miss the first point by
    // rounding. The prefix of 41 points is then closed exactly, and the next point opens it, so
    // the corners at the very start may change twice while the tail grows.
    ring.push_back(ring[0]);  // closes on its first point
    ring.push_back(ring[1]);  // and goes on: open again
    cases.push_back({"closes on its first point and goes on", ring, 10, false, false});
    return cases;
}

// Returns nothing because gtest's ASSERT macros need a void function. A failed one leaves only
// this helper, so a caller that goes on to use the corners has to check HasFatalFailure itself.
void ExpectSameGeometry(const Stroke& grown, const Stroke& built) {
    ASSERT_EQ(grown.Points().size(), built.Points().size());
    const std::vector<InkPoint> a = grown.OutlinePolygon(), b = built.OutlinePolygon();
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        // Exactly equal, not merely close.
        ASSERT_EQ(a[i].x, b[i].x) << "corner " << i;
        ASSERT_EQ(a[i].y, b[i].y) << "corner " << i;
    }
    EXPECT_EQ(grown.DotDiameter(), built.DotDiameter());
    EXPECT_EQ(grown.Bounds().x, built.Bounds().x);
    EXPECT_EQ(grown.Bounds().y, built.Bounds().y);
    EXPECT_EQ(grown.Bounds().w, built.Bounds().w);
    EXPECT_EQ(grown.Bounds().h, built.Bounds().h);
}

// With the rounding of x + w forgiven.
bool Inside(const InkPoint& p, const InkRect& r) {
    constexpr float e = 1e-2f;
    return p.x >= r.x - e && p.x <= r.x + r.w + e && p.y >= r.y - e && p.y <= r.y + r.h + e;
}

// After every added point the grown stroke must equal one built from the same prefix, and the
// rectangle returned by AddPoint must cover all that changed. A caller that repaints just that
// rectangle would otherwise leave stale ink behind.
TEST(StrokeGrowth, EveryPointGivesTheOutlineOfAFullRebuild) {
    for (const GrowCase& c : GrowCases()) {
        SCOPED_TRACE(c.what);
        Stroke grown({c.points[0]}, 0, c.width, c.taperStart, c.taperEnd);
        for (size_t n = 2; n <= c.points.size(); ++n) {
            SCOPED_TRACE(n);
            // Copied by value, so that AddPoint cannot alter the old corners needed for the
            // comparison below.
            const std::vector<InkPoint> before = grown.OutlinePolygon();
            const InkRect beforeBounds = grown.Bounds();
            const InkRect changed = grown.AddPoint(c.points[n - 1]);
            const Stroke built(std::vector<InkPoint>(c.points.begin(), c.points.begin() + n), 0,
                               c.width, c.taperStart, c.taperEnd);
            ExpectSameGeometry(grown, built);
            if (HasFatalFailure())
                return;

            // Every corner that moved lies in the changed area, where it was and where it is.
            const std::vector<InkPoint> after = grown.OutlinePolygon();
            // A dot has no corners to compare. Its whole former bounds must be repainted instead,
            // since the disc gives way to a polygon.
            if (before.empty()) {
                EXPECT_TRUE(Inside({beforeBounds.x, beforeBounds.y}, changed));
                EXPECT_TRUE(Inside(
                    {beforeBounds.x + beforeBounds.w, beforeBounds.y + beforeBounds.h}, changed));
            }
            const size_t old = before.size() / 2;
            for (size_t i = 0; i < n; ++i) {
                const InkPoint a = after[i], b = after[2 * n - 1 - i];
                // The test for i >= old has to come first, because a new sample has no entry in
                // the old polygon. The opposite corner of sample i is found from the back, and its
                // index shifts with the length: for sample 2 it is 7 among five samples, but 9
                // among six.
                const bool moved = i >= old || a.x != before[i].x || a.y != before[i].y ||
                                   b.x != before[2 * old - 1 - i].x ||
                                   b.y != before[2 * old - 1 - i].y;
                if (!moved)
                    continue;
                EXPECT_TRUE(Inside(a, changed) && Inside(b, changed)) << "sample " << i;
                // The quadrilateral before a moved sample changes with it.
                if (i > 0) {
                    EXPECT_TRUE(Inside(after[i - 1], changed));
                    // The index 2n - i is the opposite corner of sample i - 1, as 2n - 1 - (i - 1)
                    // shows.
                    EXPECT_TRUE(Inside(after[2 * n - i], changed));
                }
                if (i < old && old >= 2) {
                    EXPECT_TRUE(Inside(before[i], changed));
                    EXPECT_TRUE(Inside(before[2 * old - 1 - i], changed));
                }
            }
        }
    }
}

// Sample 195 changes although it is no longer in the taper: it had the factor 0.884 as the fifth
// from the end and now returns to full width. The height stays below 8 because the speed has
// already thinned the line to about 6.9.
TEST(StrokeGrowth, ChangedAreaIsTheTailNotTheWholeStroke) {
    // 200 samples 10 px apart on a line: a new point renews samples 195 .. 200 (the end
    // taper's five and the new one), and the quadrilateral from sample 194 changes with
    // them: 60 px of the 2000.
    Stroke stroke(Line(200, 10), 0, 8, true, true);
    const InkRect changed = stroke.AddPoint({2000, 0});
    EXPECT_FLOAT_EQ(changed.x, 1940);
    EXPECT_FLOAT_EQ(changed.x + changed.w, 2000);
    EXPECT_LT(changed.h, 8);
    // From 9 to 10 points the taper grows from 4 to 5 samples: every sample changes.
    Stroke shortStroke(Line(9, 10), 0, 8, true, true);
    // Sample 1 goes from the factor 0.565 to 0.536, and so the quadrilateral that starts at sample
    // 0 has to be repainted too.
    EXPECT_LE(shortStroke.AddPoint({90, 0}).x, 0);
}

// AddPoint is called here on a copy with no geometry yet, so it cannot count on old corners being
// there to extend. Compact must leave the visible geometry unchanged.
TEST(StrokeGrowth, CopyGrowsLikeTheOriginal) {
    Stroke original(Line(20, 6), 0, 8, true, true);
    Stroke copy(original);
    ASSERT_TRUE(copy.IsDirty());
    copy.AddPoint({130, 4});
    original.AddPoint({130, 4});
    ExpectSameGeometry(copy, original);
    original.Compact();
    ExpectSameGeometry(copy, original);
}

// --- the outline near an area ---------------------------------------------------------------

TEST(StrokeRuns, OnlyTheQuadrilateralsNearTheArea) {
    Stroke line(Line(101, 10), 0, 4, false, false);  // x = 0 .. 1000, quads 10 px long
    // A range names its first and last sample, both included, so {49, 51} means the two
    // quadrilaterals from x = 490 to 510. The second argument widens the area on each side: with
    // 10 it spans 485 to 515 and takes in one more quadrilateral at either end.
    EXPECT_EQ(line.RunsWithin({495, -1, 10, 2}, 0), (std::vector<SampleRange>{{49, 51}}));
    EXPECT_EQ(line.RunsWithin({495, -1, 10, 2}, 10), (std::vector<SampleRange>{{48, 52}}));
    EXPECT_EQ(line.RunsWithin({-100, -100, 2000, 200}, 0), (std::vector<SampleRange>{{0, 100}}));
    EXPECT_TRUE(line.RunsWithin({495, 50, 10, 10}, 0).empty());

    // Round twice: the area near the start meets two passes.
    std::vector<InkPoint> circle;
    // There are 32 steps to a turn, so samples 0, 32 and 64 all lie at (100, 0).
    for (int i = 0; i <= 64; ++i) {
        const float a = static_cast<float>(i) * 6.2831853f / 32.0f;
        circle.push_back({100 * std::cos(a), 100 * std::sin(a)});
    }
    Stroke loop(circle, 0, 4, false, false);
    const std::vector<SampleRange> runs = loop.RunsWithin({95, -2, 10, 4}, 0);
    // Runs follow the order along the stroke, not the place on the canvas, so passes over the same
    // spot remain separate. The middle one holds the quadrilaterals on both sides of sample 32.
    ASSERT_EQ(runs.size(), 3u);  // the start, the second pass, the end
    EXPECT_EQ(runs[0].first, 0u);
    EXPECT_EQ(runs[1].first, 31u);
    EXPECT_EQ(runs[1].last, 33u);
    EXPECT_EQ(runs[2].last, 64u);

    Stroke dot({{50, 50}}, 0, 10, true, true);
    // A dot is sample 0 alone and is judged by its bounds. Its ink ends at 54.25 but the bounds
    // reach 56.25, so an area starting at 55 still counts and one at 60 does not.
    EXPECT_EQ(dot.RunsWithin({55, 55, 1, 1}, 0), (std::vector<SampleRange>{{0, 0}}));
    EXPECT_TRUE(dot.RunsWithin({60, 60, 1, 1}, 0).empty());
}

// Fills with the settings of the canvas's surface into a fresh bitmap.
std::vector<uint32_t> FillInto(Gdiplus::GraphicsPath* path, uint32_t color, const RECT& clip, int w,
                               int h) {
    // The bitmap draws straight into this buffer, which therefore has to outlive it. The start
    // value doubles as the mark of an untouched pixel when inked ones are counted.
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h, 0x01000000);
    Gdiplus::Bitmap bitmap(w, h, w * 4, PixelFormat32bppPARGB,
                           reinterpret_cast<BYTE*>(pixels.data()));
    {
        // The inner scope ends the Graphics object before the pixels are returned, so that no
        // drawing is still pending on them.
        Gdiplus::Graphics graphics(&bitmap);
        graphics.SetCompositingMode(Gdiplus::CompositingModeSourceOver);
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
        graphics.SetClip(
            Gdiplus::Rect(clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top),
            Gdiplus::CombineModeReplace);
        // A null path draws nothing, which is the right picture for an area that no part of the
        // stroke comes near.
        if (path) {
            Gdiplus::SolidBrush brush(ArgbColor(color));
            graphics.FillPath(&brush, path);
        }
    }
    return pixels;
}

// Painting only the nearby quadrilaterals must give the same pixels as painting the whole stroke
// under the same clip, smoothed edges included. A difference would show up as seams wherever an
// area is repainted by itself.
TEST(StrokeRuns, OutlineWithinFillsWhatTheWholeOutlineFillsThere) {
    constexpr int kW = 320, kH = 240;
    std::vector<InkPoint> spiral;
    for (int i = 0; i < 150; ++i) {
        const float a = static_cast<float>(i) * 0.15f;
        const float r = 30 + 0.5f * static_cast<float>(i);
        spiral.push_back({160 + r * std::cos(a), 120 + r * std::sin(a) * 0.8f});
    }
    for (int i = 0; i < 40; ++i)  // back across the spiral
        spiral.push_back({60 + 5.0f * static_cast<float>(i), 60 + 3.3f * static_cast<float>(i)});
    Stroke stroke(spiral, 0x80FF2010, 14, true, true);  // translucent: overlaps would show
    const std::vector<RECT> areas = {
        {0, 0, kW, kH}, {150, 100, 190, 140}, {40, 50, 90, 80}, {200, 0, 320, 60}, {7, 9, 8, 10}};
    for (const RECT& area : areas) {
        SCOPED_TRACE(testing::Message() << area.left << "," << area.top);
        const InkRect box{static_cast<float>(area.left), static_cast<float>(area.top),
                          static_cast<float>(area.right - area.left),
                          static_cast<float>(area.bottom - area.top)};
        const std::vector<uint32_t> whole =
            FillInto(stroke.Outline(), stroke.Color(), area, kW, kH);
        // The margin of 3 px brings in quadrilaterals just outside the area, whose smoothed edges
        // can still reach into it.
        std::unique_ptr<Gdiplus::GraphicsPath> part = stroke.OutlineWithin(box, 3);
        const std::vector<uint32_t> partial = FillInto(part.get(), stroke.Color(), area, kW, kH);
        size_t differing = 0, inked = 0;
        // The whole bitmap can be compared because the clip leaves everything outside the area at
        // the start value in both pictures.
        for (size_t i = 0; i < whole.size(); ++i) {
            differing += whole[i] != partial[i];
            inked += whole[i] != 0x01000000u;
        }
        EXPECT_EQ(differing, 0u);
        // Leaves out the area of a single pixel, which may rightly be empty. For the others,
        // finding ink proves that two blank pictures were not compared.
        if (area.right - area.left > 30) {
            EXPECT_GT(inked, 0u) << "the area should hold ink";
        }
    }
}

// The factor runs straight from 1/3 at pressure 0 to 1.6 at pressure 1, and values outside that
// range are held to its ends. Half pressure gives about 0.967.
TEST(PressureWidths, FollowThePressureFromAThirdToOnePointSixTimes) {
    struct Case {
        float pressure;
        float factor;
    };
    const Case cases[] = {{0.0f, 1.0f / 3},
                          {0.5f, 1.0f / 3 + 0.5f * (1.6f - 1.0f / 3)},
                          {1.0f, 1.6f},
                          {-1.0f, 1.0f / 3},
                          {7.0f, 1.6f}};
    for (const Case& c : cases)
        EXPECT_NEAR(PressureWidthFactor(c.pressure), c.factor, 1e-5f) << c.pressure;

    // An even pressure gives an even width whatever the speed; no tapers apply
    // unless asked for.
    const float w = 9.0f;
    // For width 9 the speed rule reaches its limit at 21.6 px, so 2 px is slow and 40 px is past
    // the limit. Equal widths at both spacings show that pressure replaces the speed rule and is
    // not combined with it.
    for (float spacing : {2.0f, 40.0f}) {
        const Stroke light(Line(12, spacing), 0, w, false, false, StrokeProfile::Brush,
                           std::vector<float>(12, 0.05f));
        const Stroke full(Line(12, spacing), 0, w, false, false, StrokeProfile::Brush,
                          std::vector<float>(12, 1.0f));
        for (size_t i = 0; i < 12; ++i) {
            EXPECT_NEAR(light.ComputeWidths()[i], PressureWidthFactor(0.05f) * w, 1e-4f) << i;
            EXPECT_NEAR(full.ComputeWidths()[i], 1.6f * w, 1e-4f) << i;
        }
    }
    // A dot drawn with pressure is as wide as its pressure says.
    const Stroke dot({{5, 5}}, 0, 10, false, false, StrokeProfile::Brush, {1.0f});
    // Without pressure this dot would be 8.5 wide; with it, the factor 1.6 takes the place of
    // 0.85.
    EXPECT_NEAR(dot.DotDiameter(), 16.0f, 1e-4f);
}

TEST(PressureWidths, ThinWhereLightWideWherePressedSmoothedAlongTheStroke) {
    // Twenty points at one speed: light for the first ten, full for the rest.
    std::vector<float> pressures(20, 0.05f);
    std::fill(pressures.begin() + 10, pressures.end(), 1.0f);
    const Stroke stroke(Line(20, 5), 0, 8, false, false, StrokeProfile::Brush, pressures);
    const std::vector<float> w = stroke.ComputeWidths();
    // Samples 2 and 17 are far enough from the change at sample 10 that their windows hold a
    // single pressure: about 3.17 px against 12.8 px.
    EXPECT_NEAR(w[2], PressureWidthFactor(0.05f) * 8, 1e-4f);
    EXPECT_NEAR(w[17], 1.6f * 8, 1e-4f);
    EXPECT_GT(w[17], 4 * w[2]);
    // The seven-sample window spreads the change over the samples around it.
    for (size_t i = 7; i < 13; ++i)
        EXPECT_LT(w[i - 1], w[i]) << i;
    // The window of sample 9 holds the light samples 6 to 9 and the full ones 10 to 12, hence the
    // weights 4 and 3 and a width of about 7.3.
    EXPECT_NEAR(w[9], (4 * PressureWidthFactor(0.05f) + 3 * 1.6f) / 7 * 8, 1e-4f);

    // The same points without pressure follow the speed rule, unchanged.
    const Stroke speed(Line(20, 5), 0, 8, false, false);
    for (float width : speed.ComputeWidths())
        EXPECT_NEAR(width, (1 - 0.26f * 5 / 19.2f) * 8, 1e-4f);
    // A list that does not match the points counts as none.
    const Stroke mismatched(Line(20, 5), 0, 8, false, false, StrokeProfile::Brush, {0.5f});
    // One reading for twenty points cannot be matched to them, so the list is dropped whole and
    // the widths fall back to the speed rule.
    EXPECT_FALSE(mismatched.HasPressure());
    EXPECT_EQ(mismatched.ComputeWidths(), speed.ComputeWidths());
    // The highlighter keeps its one width.
    const Stroke uniform(Line(20, 5), 0, 8, false, false, StrokeProfile::Uniform, pressures);
    for (float width : uniform.ComputeWidths())
        EXPECT_FLOAT_EQ(width, 8);
}

TEST(PressureWidths, GrowingCopyingAndCuttingKeepThePressures) {
    std::vector<float> pressures;
    std::vector<InkPoint> points = Line(30, 4);
    // The readings rise from 0.1 to 0.97, so each is different and a shift by one sample would be
    // noticed.
    for (size_t i = 0; i < points.size(); ++i)
        pressures.push_back(0.1f + 0.03f * static_cast<float>(i));
    Stroke grown({points[0]}, 0, 6, false, false, StrokeProfile::Brush, {pressures[0]});
    for (size_t n = 2; n <= points.size(); ++n) {
        // A lost reading (0) repeats the one before.
        grown.AddPoint(points[n - 1], n == 12 ? 0.0f : pressures[n - 1]);
        std::vector<float> expected(pressures.begin(), pressures.begin() + n);
        // The list is made afresh for every n, so the repeated reading has to be put in again from
        // the twelfth point on. Sample 11 then holds the 0.4 of sample 10.
        if (n >= 12)
            expected[11] = pressures[10];
        const Stroke built(std::vector<InkPoint>(points.begin(), points.begin() + n), 0, 6, false,
                           false, StrokeProfile::Brush, expected);
        ASSERT_EQ(grown.Pressures(), expected) << n;
        ExpectSameGeometry(grown, built);
        if (HasFatalFailure())
            return;
    }
    const Stroke copy(grown);
    EXPECT_EQ(copy.Pressures(), grown.Pressures());

    // Cut across the middle: each fragment keeps the pressures of its own points.
    std::optional<std::vector<Stroke>> cut = CutStroke(grown, 60, 0, 5, 5);
    ASSERT_TRUE(cut);
    ASSERT_EQ(cut->size(), 2u);
    const Stroke& first = (*cut)[0];
    const Stroke& second = (*cut)[1];
    ASSERT_EQ(first.Pressures().size(), first.Points().size());
    ASSERT_EQ(second.Pressures().size(), second.Points().size());
    for (size_t i = 0; i < second.Points().size(); ++i) {
        // Recovers the index in the uncut stroke from x, as the points are 4 px apart. Adding 0.5
        // before truncating rounds to the nearest: 68 / 4 + 0.5 = 17.5 gives 17.
        const size_t original = static_cast<size_t>(second.Points()[i].x / 4 + 0.5f);
        EXPECT_FLOAT_EQ(second.Pressures()[i], grown.Pressures()[original]);
    }
    EXPECT_FLOAT_EQ(first.Pressures()[0], grown.Pressures()[0]);
}

}  // namespace
}  // namespace tpt

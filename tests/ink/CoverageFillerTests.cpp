/*
 * Exercises a polygon fill that works out a 0 to 255 coverage for each pixel of a box and then
 * blends one colour over a 32-bit surface by that coverage. A fill runs in a fixed order: Begin
 * with the box, AddPolygon for each outline, CoverageAt or Steps to look at the result, Composite
 * last. The fillers are reused from case to case, so anything a fill left behind would spoil the
 * next one. Expected values come from hand geometry, from the polygon's area, or from a second
 * filler given another box.
 */
#include "tool/ink/CoverageFiller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace tpt {
namespace {

using Polygon = std::vector<InkPoint>;

// With y growing downwards the corners run clockwise on screen; passing false walks the same four
// backwards. The shape is the same either way, but the direction counts when outlines overlap,
// which is how the tests make a hole.
Polygon Square(float left, float top, float side, bool clockwise = true) {
    Polygon p = {{left, top}, {left + side, top}, {left + side, top + side}, {left, top + side}};
    return clockwise ? p : Polygon(p.rbegin(), p.rend());
}

// A bar of the given length and width turned by angle about its centre.
Polygon TurnedBar(InkPoint centre, float length, float width, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    Polygon p;
    // The first element spells out std::pair so that the element type can be deduced; the bare
    // braces after it then convert to it. The signs go round the bar in order, since swapping two
    // would cross the outline into two loops.
    for (auto [u, v] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
        const float x = u * length / 2, y = v * width / 2;
        p.push_back({centre.x + x * c - y * s, centre.y + x * s + y * c});
    }
    return p;
}

// Pixel x, y spans x to x + 1 and y to y + 1, so a square from 10 with side 10 covers pixels 10 to
// 19 and leaves 20 at 0.
struct Probe {
    int x, y, coverage;
};

struct At {
    int x, y;
};

// The partial values are plain areas. A square starting at 10.5 covers half of pixel 10,15 (127.5,
// so 128) and a quarter of pixel 10,10 (63.75, so 64). The triangle's slope is x + y = 40, which
// cuts pixel 5,34 from corner to corner. Where outlines overlap their directions add up: two alike
// still give 255, two opposite cancel to 0, and a loop wound backwards on its own fills like any
// other.
TEST(CoverageFiller, CoversEachPixelAsFarAsTheShapeDoes) {
    struct Case {
        const char* name;
        std::vector<Polygon> polygons;
        std::vector<Probe> probes;
    } cases[] = {
        {"a square on whole pixels",
         {Square(10, 10, 10)},
         {{15, 15, 255}, {10, 10, 255}, {19, 19, 255}, {9, 15, 0}, {20, 15, 0}, {15, 20, 0}}},
        {"the other way round",
         {Square(10, 10, 10, false)},
         {{15, 15, 255}, {10, 10, 255}, {9, 15, 0}}},
        {"half a pixel off",
         {Square(10.5f, 10.5f, 10)},
         {{15, 15, 255}, {10, 15, 128}, {20, 15, 128}, {10, 10, 64}, {20, 20, 64}, {9, 15, 0}}},
        {"a triangle's slope halves the pixels on it",
         {{{0, 0}, {40, 0}, {0, 40}}},
         {{5, 34, 128}, {20, 19, 128}, {10, 10, 255}, {30, 30, 0}}},
        {"overlapping squares cover once",
         {Square(10, 10, 10), Square(15, 15, 10)},
         {{17, 17, 255}, {12, 12, 255}, {22, 22, 255}, {22, 12, 0}}},
        {"a hole wound the other way stays clear",
         {Square(10, 10, 20), Square(15, 15, 10, false)},
         {{20, 20, 0}, {12, 20, 255}, {27, 20, 255}, {14, 20, 255}}},
        {"a crossed outline fills both of its loops",
         {{{10, 10}, {30, 30}, {30, 10}, {10, 30}}},
         {{12, 20, 255}, {28, 20, 255}, {20, 12, 0}, {20, 28, 0}}},
    };
    CoverageFiller filler;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        filler.Begin({0, 0, 64, 64});
        for (const Polygon& p : c.polygons)
            filler.AddPolygon(p);
        // Coverage is read before Composite, which ends the fill. The tolerance of 1 takes in the
        // rounding of halves and quarters.
        for (const Probe& p : c.probes)
            EXPECT_NEAR(filler.CoverageAt(p.x, p.y), p.coverage, 1) << p.x << "," << p.y;
        std::vector<uint32_t> pixels(64 * 64, 0);
        filler.Composite(pixels.data(), 64, 0xFFFFFFFF);
    }
}

TEST(CoverageFiller, TheCoverageAddsUpToTheArea) {
    CoverageFiller filler;
    // All three shapes lie wholly inside the 100 by 100 box, otherwise the sum would miss area.
    // The second bar is 0.7 wide, less than a pixel, so its area of 42 is made of partly covered
    // pixels alone.
    const Polygon shapes[] = {TurnedBar({50, 50}, 70, 9, 0.3f),
                              TurnedBar({50, 50}, 60, 0.7f, 2.1f),
                              {{3.3f, 4.1f}, {90.2f, 12.7f}, {40.6f, 95.5f}}};
    for (const Polygon& shape : shapes) {
        double area = 0;
        for (size_t i = 0; i < shape.size(); ++i) {
            const InkPoint& a = shape[i];
            const InkPoint& b = shape[(i + 1) % shape.size()];
            // Shoelace sum, in double because float products would lose digits. Its sign follows
            // the direction of the outline, hence the fabs below.
            area += (static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y) / 2;
        }
        filler.Begin({0, 0, 100, 100});
        filler.AddPolygon(shape);
        double covered = 0;
        for (int y = 0; y < 100; ++y) {
            for (int x = 0; x < 100; ++x)
                covered += filler.CoverageAt(x, y) / 255.0;
        }
        // One per cent plus half a pixel leaves room for each pixel's coverage being rounded to a
        // step of 1/255.
        EXPECT_NEAR(covered, std::fabs(area), 0.01 * std::fabs(area) + 0.5);
        std::vector<uint32_t> pixels(100 * 100, 0);
        filler.Composite(pixels.data(), 100, 0xFF000000);
    }
}

// A part repainted alone must give the pixels of the whole: whatever the box, each
// pixel's coverage is the same number.
TEST(CoverageFiller, APixelIsTheSameWhateverBoxItIsFilledIn) {
    constexpr int kSize = 120;
    const Polygon shapes[] = {TurnedBar({60, 60}, 100, 8.64f, 0.7f),
                              TurnedBar({61.3f, 58.9f}, 90, 3.3f, -1.2f),
                              Square(20.25f, 30.6f, 70)};
    // The first four boxes tile the whole 120 by 120 area without overlap, so each pixel is
    // compared at least once. The fifth is a single pixel, and the last starts at negative
    // coordinates.
    const PixelBox boxes[] = {{0, 0, 33, 120},   {33, 0, 80, 61},  {33, 61, 80, 120},
                              {80, 0, 120, 120}, {50, 50, 51, 51}, {-10, -10, 10, 10}};
    // Two fillers, because the whole fill has to stay readable while the part is begun again for
    // each box.
    CoverageFiller whole, part;
    for (const Polygon& shape : shapes) {
        whole.Begin({0, 0, kSize, kSize});
        whole.AddPolygon(shape);
        for (const PixelBox& box : boxes) {
            SCOPED_TRACE(testing::Message() << box.left << "," << box.top);
            part.Begin(box);
            part.AddPolygon(shape);
            size_t differing = 0;
            // Clipped to the area both fills share: of the box from -10 to 10, pixels 0 to 9 are
            // compared.
            for (int y = std::max(box.top, 0); y < std::min(box.bottom, kSize); ++y) {
                for (int x = std::max(box.left, 0); x < std::min(box.right, kSize); ++x)
                    differing += part.CoverageAt(x, y) != whole.CoverageAt(x, y);
            }
            EXPECT_EQ(differing, 0u);
        }
        std::vector<uint32_t> pixels(kSize * kSize, 0);
        whole.Composite(pixels.data(), kSize, 0xFF000000);
    }
}

// Colours go in as alpha, red, green, blue with alpha not yet multiplied in, and the surface holds
// premultiplied pixels. So 0x80FF0000 over opaque blue gives red 0x80 and blue 255 - 128 = 0x7F,
// the same as opaque red at half coverage.
TEST(CoverageFiller, BlendsOverTheSurfaceWithinItsBoxOnly) {
    constexpr int kW = 40, kH = 30;
    constexpr uint32_t kUntouched = 0xFF0000FF;  // opaque blue
    struct Case {
        const char* name;
        uint32_t color;
        Polygon shape;
        std::vector<std::pair<At, uint32_t>> pixels;  // expected, premultiplied
    } cases[] = {
        {"opaque and whole",
         0xFFFF3B30,
         Square(2, 2, 10),
         {{{5, 5}, 0xFFFF3B30}, {{12, 5}, kUntouched}}},
        {"half a pixel of opaque red", 0xFFFF0000, Square(2.5f, 2, 10), {{{2, 5}, 0xFF80007F}}},
        {"translucent", 0x80FF0000, Square(2, 2, 10), {{{5, 5}, 0xFF80007F}}},
        {"beyond the box: only its pixels",
         0xFF00FF00,
         Square(-20, -20, 100),
         {{{9, 9}, 0xFF00FF00},
          {{10, 9}, kUntouched},
          {{9, 10}, kUntouched},
          {{0, 0}, 0xFF00FF00}}},
    };
    CoverageFiller filler;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> surface(kW * kH, kUntouched);
        // The box is much smaller than the 40 by 30 surface, so the last case can tell clipping to
        // the box from clipping to the surface.
        filler.Begin({0, 0, 10, 10});
        filler.AddPolygon(c.shape);
        filler.Composite(surface.data(), kW, c.color);
        for (const auto& [at, expected] : c.pixels) {
            const uint32_t got = surface[static_cast<size_t>(at.y) * kW + at.x];
            // Byte by byte, since being off by one in the red byte alone would be a difference of
            // 65536 in the whole word.
            for (int shift = 0; shift < 32; shift += 8) {
                EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF),
                            static_cast<int>((expected >> shift) & 0xFF), 1)
                    << at.x << "," << at.y << " byte " << shift / 8;
            }
        }
    }
    // A fill begun and never composited leaves nothing in the next one.
    filler.Begin({0, 0, 10, 10});
    filler.AddPolygon(Square(2, 2, 5));
    // No polygon is added to this second fill. Pixel 4,4 lay inside the abandoned square, so
    // coverage carried over would show there, and then as white on the surface.
    filler.Begin({0, 0, 20, 20});
    EXPECT_EQ(filler.CoverageAt(4, 4), 0);
    std::vector<uint32_t> surface(kW * kH, kUntouched);
    filler.Composite(surface.data(), kW, 0xFFFFFFFF);
    EXPECT_EQ(surface[4 * kW + 4], kUntouched);
}

// Nothing the pointer makes, but a damaged file or a driver's garbage could give: a
// vertex that is not a number, infinite or far off any screen. Such a polygon is left
// out (its edges would be walked for some 10^16 columns), the rest of the fill is not.
TEST(CoverageFiller, APolygonWithAVertexNoScreenHasIsLeftOut) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr int kSize = 32;
    constexpr uint32_t kGround = 0xFF0000FF;
    struct Case {
        const char* name;
        // Takes the second place among otherwise ordinary vertices. The other three form a
        // triangle to the right of the test square, so drawing the polygon without its bad vertex
        // would change pixels there and fail the count.
        InkPoint bad;
    } cases[] = {
        {"NaN x", {kNaN, 10}},
        {"NaN y", {10, kNaN}},
        {"+inf x", {kInf, 10}},
        {"-inf y", {10, -kInf}},
        {"the largest float", {std::numeric_limits<float>::max(), 10}},
        {"two billion pixels off", {10, -2e9f}},
    };
    CoverageFiller filler;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> surface(kSize * kSize, kGround);
        filler.Begin({0, 0, kSize, kSize});
        filler.AddPolygon(Polygon{{16, 2}, c.bad, {30, 30}, {16, 30}});
        // Read before the square is added, as the square's own edges count too. The count also has
        // to start from zero for each fill, because the filler has already walked a square in the
        // case before.
        EXPECT_EQ(filler.Steps(), 0u) << "no edge of it is walked";
        filler.AddPolygon(Square(2, 2, 8));  // the rest of the fill is drawn
        filler.Composite(surface.data(), kSize, 0xFFFFFFFF);
        size_t changed = 0;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                const bool inSquare = x >= 2 && x < 10 && y >= 2 && y < 10;
                changed += surface[static_cast<size_t>(y) * kSize + x] != kGround;
                if (inSquare) {
                    // Exact, because the square lies on whole pixels and the colour is opaque
                    // white, so no rounding comes in.
                    EXPECT_EQ(surface[static_cast<size_t>(y) * kSize + x], 0xFFFFFFFFu);
                }
            }
        }
        EXPECT_EQ(changed, 8u * 8u) << "the square's pixels and no others";
    }
}

// An edge a billion pixels long is walked through the box's columns only: the
// columns left of the box add up to its first cell at once, those right of it add
// nothing. The pixels are the ones a box around the whole edge would give.
TEST(CoverageFiller, AnEdgeFarLongerThanTheBoxTakesTheBoxsColumnsOnly) {
    // Vertices at 1e9 must still be drawn here, whereas the test above expects one 2e9 away to be
    // left out; a change to the limit has to keep to both. Over the 64 columns the long edges rise
    // by about 2e-6 of a pixel, so the rows above and below them are cleanly 0 and 255.
    constexpr int kSize = 64;
    struct Probe {
        int x, y, coverage;
    };
    struct Case {
        const char* name;
        Polygon shape;
        std::vector<Probe> probes;
    } cases[] = {
        // The long edge crosses the box at y 32 with a slope of 3.2e-8.
        {"from far left to far right",
         {{-1e9f, 0}, {1e9f, 64}, {-1e9f, 64}},
         {{0, 31, 0}, {63, 31, 0}, {0, 32, 255}, {63, 32, 255}, {30, 50, 255}}},
        {"from far right to far left",
         {{1e9f, 64}, {-1e9f, 0}, {-1e9f, 64}},
         {{0, 31, 0}, {63, 31, 0}, {0, 32, 255}, {63, 32, 255}, {30, 50, 255}}},
        {"from inside to far right",
         {{10.5f, 0}, {1e9f, 64}, {10.5f, 64}},
         {{9, 20, 0}, {10, 20, 128}, {11, 20, 255}, {63, 1, 255}, {63, 63, 255}}},
        {"from far left to inside",
         {{-1e9f, 10}, {20.5f, 40}, {20.5f, 64}, {-1e9f, 64}},
         {{0, 39, 0}, {10, 39, 0}, {0, 40, 255}, {20, 50, 128}, {21, 50, 0}}},
    };
    CoverageFiller filler, part;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        filler.Begin({0, 0, kSize, kSize});
        // The limit comes to 3 * 64 * 66 = 12672 steps, against about a billion columns if an edge
        // were walked from its far end.
        filler.AddPolygon(c.shape);
        // Each row: a piece for the columns left of the box and one a column of it,
        // for each of the three edges.
        EXPECT_LE(filler.Steps(), 3u * kSize * (kSize + 2));
        for (const Probe& p : c.probes)
            EXPECT_NEAR(filler.CoverageAt(p.x, p.y), p.coverage, 1) << p.x << "," << p.y;
        // The first box folds 20 more columns into its first cell than the full one does, the
        // second starts 30 columns further left; both must reach the same numbers.
        for (const PixelBox& box : {PixelBox{20, 10, 40, 60}, PixelBox{-30, 0, 5, 64}}) {
            part.Begin(box);
            part.AddPolygon(c.shape);
            EXPECT_LE(part.Steps(), 3u * kSize * (kSize + 2));
            size_t differing = 0;
            // Only the left and top need clipping, as both boxes end within the 64 pixels of the
            // full fill.
            for (int y = std::max(box.top, 0); y < box.bottom; ++y) {
                for (int x = std::max(box.left, 0); x < box.right; ++x)
                    differing += part.CoverageAt(x, y) != filler.CoverageAt(x, y);
            }
            EXPECT_EQ(differing, 0u) << box.left << "," << box.top;
        }
        std::vector<uint32_t> pixels(kSize * kSize, 0);
        filler.Composite(pixels.data(), kSize, 0xFF000000);
    }
}

}  // namespace
}  // namespace tpt

// What the canvas is still to render beyond its dirty rectangle, without a window:
// a touch frame's contacts apart unless they overlap, and the bands along a moved
// figure merged.

#include "tool/ink/RepaintAreas.h"

#include <gtest/gtest.h>

#include <vector>

// RECT is the global namespace's: its comparison is found there.
static bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

namespace tpt {
namespace {

TEST(RepaintAreas, ContactsRepaintApartUnlessTheyOverlap) {
    struct Case {
        const char* what;
        std::vector<RECT> contacts;
        std::vector<RECT> areas;
    };
    const Case cases[] = {
        {"far apart",
         {{0, 0, 10, 10}, {500, 500, 510, 510}},
         {{0, 0, 10, 10}, {500, 500, 510, 510}}},
        {"overlapping", {{0, 0, 10, 10}, {5, 5, 20, 20}}, {{0, 0, 20, 20}}},
        // The third meets both once the second has grown the first.
        {"a chain", {{0, 0, 10, 10}, {100, 0, 110, 10}, {8, 0, 102, 10}}, {{0, 0, 110, 10}}},
        {"touching only", {{0, 0, 10, 10}, {10, 0, 20, 10}}, {{0, 0, 10, 10}, {10, 0, 20, 10}}},
    };
    for (const Case& c : cases) {
        RepaintAreas repaint;
        for (const RECT& contact : c.contacts)
            repaint.AddContact(contact);
        EXPECT_EQ(repaint.TakeFrame(), c.areas) << c.what;
        EXPECT_TRUE(repaint.TakeFrame().empty()) << c.what << ": taken once";
    }
}

TEST(RepaintAreas, AMovedFigureRepaintsAlongWhatMovedItsReachIncluded) {
    // A line of 21 points along y 100 whose end is dragged from 200, 100 to 240, 130.
    std::vector<InkPoint> before;
    for (int i = 0; i <= 20; ++i)
        before.push_back({10.0f * static_cast<float>(i), 100});
    std::vector<InkPoint> points = before;
    points.back() = {240, 130};
    const Stroke after(points, 0xFF000000, 4.0f, false, false);
    const SlideMapping mapping{50, 20, 2};  // x 50 + 2 x, y 20 + 2 y
    RepaintAreas repaint;
    EXPECT_TRUE(repaint.TakeBands({}).empty()) << "nothing moved yet";
    repaint.AddFigure(before, after, mapping, 3);
    const std::vector<RECT> bands = repaint.TakeBands({{1, 2, 3, 4}});
    ASSERT_GE(bands.size(), 2u);
    EXPECT_EQ(bands.front(), (RECT{1, 2, 3, 4})) << "the areas given come first";
    const auto covered = [&](LONG x, LONG y) {
        const POINT p{x, y};
        for (size_t i = 1; i < bands.size(); ++i) {
            if (::PtInRect(&bands[i], p))
                return true;
        }
        return false;
    };
    // In pixels the end moved from 450, 220 to 530, 280; the stroke's half width
    // (2 units, 4 px) and the reach (3 px) lie beyond it. The start did not move.
    EXPECT_TRUE(covered(450, 220)) << "where the end was";
    EXPECT_TRUE(covered(530, 280)) << "where it is";
    EXPECT_TRUE(covered(530 + 6, 280)) << "its half width and reach";
    EXPECT_FALSE(covered(530 + 9, 280)) << "no more";
    EXPECT_FALSE(covered(50, 220)) << "the start stayed";
    EXPECT_FALSE(covered(250, 220));
    EXPECT_EQ(repaint.TakeBands({}), std::vector<RECT>{}) << "the bands are taken once";
}

}  // namespace
}  // namespace tpt

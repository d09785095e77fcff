#include <gtest/gtest.h>

#include "tool/core/OverlayPlacement.h"

namespace tpt {
namespace {

const MonitorEntry kPrimary{RECT{0, 0, 1920, 1080}, 96, true};
const MonitorEntry kLeft{RECT{-1280, 0, 0, 1024}, 120, false};

TEST(MonitorForRect, MatchesCornerThenContainmentThenFirst) {
    const std::vector<MonitorEntry> monitors{kPrimary, kLeft};
    EXPECT_EQ(MonitorForRect(RECT{-1280, 0, -1, 1023}, monitors).dpi, 120);   // same top-left
    EXPECT_EQ(MonitorForRect(RECT{-1000, 10, -10, 900}, monitors).dpi, 120);  // contained
    EXPECT_EQ(MonitorForRect(RECT{-5000, 0, 10, 10}, monitors).dpi, 96);      // first entry
    MonitorEntry none = MonitorForRect(RECT{0, 0, 10, 10}, {});
    EXPECT_EQ(none.dpi, 96);
    EXPECT_FALSE(none.primary);
    EXPECT_EQ(none.rect.right - none.rect.left, 0);
}

// Monitors stacked one above the other: a laptop under a wider projector. The
// tool bar at the bottom of the laptop opens its panel within the laptop.
TEST(PlacePanel, StaysOnTheToolBarsMonitorWhenMonitorsAreStacked) {
    const MonitorEntry projector{RECT{0, 0, 1920, 1080}, 96, false};
    const MonitorEntry laptop{RECT{0, 1080, 1280, 1880}, 96, true};
    const RECT anchor{100, 5, 149, 54};  // the last button of the tool bar
    struct Case {
        const char* what;
        std::vector<MonitorEntry> monitors;
    } cases[] = {{"projector listed first", {projector, laptop}},
                 {"laptop listed first", {laptop, projector}}};
    for (const Case& c : cases) {
        // The tool bar near the laptop's right edge.
        const POINT at =
            PlacePanel(RECT{1130, 1810, 1279, 1869}, anchor, Size{242, 150}, c.monitors);
        EXPECT_EQ(at.x, 1280 - 242 - 6) << c.what << ": kept six pixels inside the laptop";
        EXPECT_EQ(at.y, 1810 - 150 - 10) << c.what;
    }
    EXPECT_EQ(MonitorForRect(RECT{1200, 1810, 1300, 1869}, {projector, laptop}).rect.top, 1080)
        << "a rectangle across the laptop's edge belongs where its centre is";
}

TEST(PrimaryTarget, PrefersThePrimaryFlag) {
    EXPECT_EQ(PrimaryTarget({kLeft, kPrimary}).rect.left, 0);
    EXPECT_EQ(PrimaryTarget({kLeft}).rect.left, -1280);
    EXPECT_EQ(PrimaryTarget({}).rect.right, 0);
}

TEST(PlaceBars, LinesUpAlongTheBottomWithTheTruncatedMargin) {
    // 1080 x 0.022 = 23.76 -> 23; bars 59 high share the top edge 1080 - 23 - 59.
    BarPlacement p = PlaceBars(RECT{0, 0, 1920, 1080}, Size{221, 59}, Size{224, 59}, Size{224, 59});
    EXPECT_EQ(p.left.x, 23);
    EXPECT_EQ(p.left.y, 998);
    EXPECT_EQ(p.toolbar.x, (1920 - 221) / 2);
    EXPECT_EQ(p.toolbar.y, 998);
    EXPECT_EQ(p.right.x, 1920 - 224 - 23);
    // A monitor left of the primary: everything stays on it.
    BarPlacement q = PlaceBars(kLeft.rect, Size{221, 59}, Size{224, 70}, Size{224, 59});
    EXPECT_EQ(q.left.x, -1280 + 22);
    EXPECT_EQ(q.left.y, 1024 - 22 - 70);
    EXPECT_EQ(q.right.x, -224 - 22);
}

TEST(PlaceBesideToolbar, RightOfTheToolbarOnItsBaseline) {
    struct Row {
        POINT toolbarAt;
        Size toolbar, bar;
        POINT expected;
    };
    const Row rows[] = {
        {{849, 998}, {221, 59}, {110, 59}, {849 + 221 + 8, 998}},  // gap 15 % of 59
        {{1000, 1900}, {273, 74}, {136, 74}, {1000 + 273 + 11, 1900}},
        {{-700, 900}, {221, 59}, {110, 40}, {-700 + 221 + 8, 919}},  // bottoms line up
        {{0, 0}, {100, 20}, {50, 20}, {104, 0}},                     // at least 4 apart
    };
    for (const Row& r : rows) {
        const POINT at = PlaceBesideToolbar(r.toolbarAt, r.toolbar, r.bar);
        EXPECT_EQ(at.x, r.expected.x);
        EXPECT_EQ(at.y, r.expected.y);
    }
}

// Laid out as the overlays are: the tool bar, the page bars and the ink-actions
// bar of a u=74 layout (1080 px high at 96 DPI is u=59).
TEST(PlaceInkActions, BesideTheToolbarUnlessItWouldReachTheRightPageBar) {
    struct Row {
        const char* what;
        RECT screen;
        Size toolbar, pageBar, bar;
        bool beside;
    };
    const Row rows[] = {
        {"landscape 1920x1080", {0, 0, 1920, 1080}, {221, 59}, {225, 59}, {110, 59}, true},
        {"projector 1280x1024", {1920, 0, 3200, 1024}, {221, 59}, {225, 59}, {110, 59}, true},
        {"portrait 1080x1920", {0, 0, 1080, 1920}, {280, 74}, {282, 74}, {136, 74}, false},
        {"portrait 1200x1920", {0, 0, 1200, 1920}, {280, 74}, {282, 74}, {136, 74}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const BarPlacement bars = PlaceBars(r.screen, r.toolbar, r.pageBar, r.pageBar);
        const POINT at = PlaceInkActions(bars, r.toolbar, r.pageBar, r.bar);
        const RECT placed{at.x, at.y, at.x + r.bar.width, at.y + r.bar.height};
        const RECT right{bars.right.x, bars.right.y, bars.right.x + r.pageBar.width,
                         bars.right.y + r.pageBar.height};
        RECT overlap{};
        EXPECT_FALSE(::IntersectRect(&overlap, &placed, &right)) << "covers the right page bar";
        EXPECT_GE(placed.left, r.screen.left);
        EXPECT_LE(placed.right, r.screen.right);
        if (r.beside) {
            const POINT beside = PlaceBesideToolbar(bars.toolbar, r.toolbar, r.bar);
            EXPECT_EQ(at.x, beside.x);
            EXPECT_EQ(at.y, beside.y);
        } else {
            EXPECT_EQ(placed.right, right.right) << "right edges lined up";
            EXPECT_LT(placed.bottom, right.top);
        }
    }
}

TEST(PlacePanel, CentresAboveTheButtonAndKeepsSixPixelsFromTheEdges) {
    const std::vector<MonitorEntry> monitors{kPrimary};
    const RECT anchor{57, 5, 106, 54};  // pen button of a u=59 tool bar
    // Centred: button centre 849 + 57 + 24 = 930.
    POINT mid = PlacePanel(RECT{849, 998, 1070, 1057}, anchor, Size{242, 150}, monitors);
    EXPECT_EQ(mid.x, 930 - 121);
    EXPECT_EQ(mid.y, 998 - 150 - 10);
    POINT left = PlacePanel(RECT{-40, 998, 181, 1057}, anchor, Size{242, 150}, monitors);
    EXPECT_EQ(left.x, 6);
    POINT right =
        PlacePanel(RECT{1800, 998, 2021, 1057}, RECT{0, 5, 49, 54}, Size{242, 150}, monitors);
    EXPECT_EQ(right.x, 1920 - 242 - 6);
    POINT below = PlacePanel(RECT{849, 20, 1070, 79}, anchor, Size{242, 150}, monitors);
    EXPECT_EQ(below.y, 79 + 10);
    // No monitor under the button: as computed.
    POINT off = PlacePanel(RECT{3000, 20, 3221, 79}, anchor, Size{242, 150}, monitors);
    EXPECT_EQ(off.x, 3000 + 57 + 24 - 121);
    EXPECT_EQ(off.y, 20 - 150 - 10);
}

}  // namespace
}  // namespace tpt

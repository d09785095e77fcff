/*
 * Picks the monitor a rectangle belongs to and computes the top-left corners of the bars and
 * panels over a show. Results depend on the arguments alone. The bar functions share one gap taken
 * from the tool bar's height, and PlaceInkActions starts from what PlaceBars returned.
 * MonitorForRect and PrimaryTarget give an entry even for an empty monitor list: an empty
 * rectangle at 96 DPI.
 */
#include "tool/core/OverlayPlacement.h"

#include <algorithm>

namespace tpt {

std::optional<MonitorEntry> MonitorContaining(const RECT& r,
                                              const std::vector<MonitorEntry>& monitors) {
    // The corner match comes first, so a window that starts on a monitor's corner but overhangs
    // its far edges still gets that monitor; the containment test below would refuse it.
    for (const auto& m : monitors) {
        if (m.rect.left == r.left && m.rect.top == r.top)
            return m;
    }
    for (const auto& m : monitors) {
        if (m.rect.left <= r.left && m.rect.top <= r.top && m.rect.right >= r.right &&
            m.rect.bottom >= r.bottom) {
            return m;
        }
    }
    // Across an edge: the monitor its centre is on, in both directions, so that
    // monitors stacked one above the other are told apart.
    const LONG cx = r.left + (r.right - r.left) / 2, cy = r.top + (r.bottom - r.top) / 2;
    for (const auto& m : monitors) {
        // Right and bottom edges are exclusive: with monitors 0 to 1920 and 1920 to 3840, a centre
        // at 1920 is on the second only.
        if (m.rect.left <= cx && cx < m.rect.right && m.rect.top <= cy && cy < m.rect.bottom)
            return m;
    }
    return std::nullopt;
}

MonitorEntry MonitorForRect(const RECT& r, const std::vector<MonitorEntry>& monitors) {
    if (std::optional<MonitorEntry> m = MonitorContaining(r, monitors))
        return *m;
    if (!monitors.empty())
        return monitors.front();
    return MonitorEntry{RECT{0, 0, 0, 0}, 96, false};
}

MonitorEntry PrimaryTarget(const std::vector<MonitorEntry>& monitors) {
    for (const auto& m : monitors) {
        if (m.primary)
            return m;
    }
    if (!monitors.empty())
        return monitors.front();
    return MonitorEntry{RECT{0, 0, 0, 0}, 96, false};
}

BarPlacement PlaceBars(const RECT& target, Size toolbar, Size leftBar, Size rightBar) {
    const int h = target.bottom - target.top;
    const int w = target.right - target.left;
    const int maxH = std::max({0, toolbar.height, leftBar.height, rightBar.height});
    // The margin is 2.2 % of the height, cut to whole pixels, and serves the sides too: 1080 gives
    // 23.
    const int margin = static_cast<int>(static_cast<float>(h) * 0.022f);
    // The bars share one top edge, set by the tallest: at height 1080 with a tallest bar of 60, y
    // is 997 from the top. Shorter bars end higher up.
    const int y = target.bottom - margin - maxH;
    BarPlacement p;
    p.left = POINT{target.left + margin, y};
    p.toolbar = POINT{target.left + (w - toolbar.width) / 2, y};
    p.right = POINT{target.right - rightBar.width - margin, y};
    return p;
}

namespace {

int GapBeside(Size toolbar) {
    // Never under 4 pixels, so small tool bars keep a visible gap: height 50 gives 7, height 20
    // gives 4.
    return std::max(4, static_cast<int>(static_cast<float>(toolbar.height) * 0.15f));
}

}  // namespace

POINT PlaceBesideToolbar(POINT toolbarAt, Size toolbar, Size bar) {
    return POINT{toolbarAt.x + toolbar.width + GapBeside(toolbar),
                 toolbarAt.y + toolbar.height - bar.height};
}

POINT PlaceAboveToolbar(POINT toolbarAt, Size toolbar, Size bar) {
    return POINT{toolbarAt.x + (toolbar.width - bar.width) / 2,
                 toolbarAt.y - GapBeside(toolbar) - bar.height};
}

POINT PlaceInkActions(const BarPlacement& bars, Size toolbar, Size rightBar, Size bar) {
    const POINT beside = PlaceBesideToolbar(bars.toolbar, toolbar, bar);
    const int gap = GapBeside(toolbar);
    // The gap must also fit on the far side: a bar at 1300, 200 wide with a gap of 9, stays only
    // if the right page bar starts at 1509 or later.
    if (beside.x + bar.width + gap <= bars.right.x)
        return beside;
    return POINT{bars.right.x + rightBar.width - bar.width, bars.right.y - gap - bar.height};
}

POINT PlacePanel(const RECT& t, const RECT& anchor, Size panel,
                 const std::vector<MonitorEntry>& monitors) {
    const int cx = t.left + anchor.left + (anchor.right - anchor.left) / 2;
    int x = cx - panel.width / 2;
    int y = t.top - panel.height - 10;
    // The tool bar's own monitor, found as every overlay's is; on none, as computed.
    const std::optional<MonitorEntry> on = MonitorContaining(t, monitors);
    if (!on)
        return POINT{x, y};
    const RECT m = on->rect;
    // Keeps 6 pixels to the monitor's sides: on 0 to 1920 a panel 300 wide starts between 6 and
    // 1614.
    if (x < m.left + 6) {
        x = m.left + 6;
    } else {
        x = std::min(x, static_cast<int>(m.right) - panel.width - 6);
    }
    // With no room above, the panel opens below the tool bar instead.
    if (y < m.top + 6)
        y = t.bottom + 10;
    return POINT{x, y};
}

}  // namespace tpt

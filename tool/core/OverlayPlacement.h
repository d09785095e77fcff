#pragma once
// Geometry of the overlays over a slide show: which monitor a rectangle
// belongs to, where the three bars sit along the bottom edge, and where a
// panel opens above its tool-bar button. Pure arithmetic, no windows.

#include <windows.h>

#include <optional>
#include <vector>

#include "tool/show/SlideShowDetection.h"

namespace tpt {

// The monitor with the rectangle's top-left corner, else the one holding it
// whole, else the one its centre is on; none when it is on none.
std::optional<MonitorEntry> MonitorContaining(const RECT& rect,
                                              const std::vector<MonitorEntry>& monitors);
// The same, falling back to the first monitor.
MonitorEntry MonitorForRect(const RECT& rect, const std::vector<MonitorEntry>& monitors);

// The rectangle and DPI the overlays are laid out on when no show is found.
MonitorEntry PrimaryTarget(const std::vector<MonitorEntry>& monitors);

struct Size {
    int width = 0;
    int height = 0;
};

struct BarPlacement {
    POINT left{};
    POINT toolbar{};
    POINT right{};
};

BarPlacement PlaceBars(const RECT& target, Size toolbar, Size leftBar, Size rightBar);

// A bar standing right of the tool bar (at toolbarAt, of size toolbar) with its
// bottom on the tool bar's: a gap of 15 % of the tool bar's height between them.
POINT PlaceBesideToolbar(POINT toolbarAt, Size toolbar, Size bar);

// A bar centred above the tool bar, the same gap between them.
POINT PlaceAboveToolbar(POINT toolbarAt, Size toolbar, Size bar);

// The ink-actions bar: beside the tool bar, unless it would reach the right
// page bar there (a narrow, portrait screen); then above the right page bar,
// right edges lined up, the same gap between them.
POINT PlaceInkActions(const BarPlacement& bars, Size toolbar, Size rightBar, Size bar);

// toolbarRect in screen pixels, anchor in tool-bar pixels.
POINT PlacePanel(const RECT& toolbarRect, const RECT& anchor, Size panel,
                 const std::vector<MonitorEntry>& monitors);

}  // namespace tpt

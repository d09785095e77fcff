#pragma once
// Geometry of the overlays over a slide show: which monitor a rectangle
// belongs to, where the three bars sit along the bottom edge, and where a
// panel opens above its tool-bar button. Pure arithmetic, no windows.

#include <windows.h>

#include <vector>

#include "tool/show/SlideShowDetection.h"

namespace tpt {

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

// toolbarRect in screen pixels, anchor in tool-bar pixels.
POINT PlacePanel(const RECT& toolbarRect, const RECT& anchor, Size panel,
                 const std::vector<MonitorEntry>& monitors);

}  // namespace tpt

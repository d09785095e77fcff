#include "tool/ink/PhysicalSpan.h"

namespace tpt {

// The canvas window in physical pixels, as two inclusive corners matching logical.
// The program declares per-monitor (v2) DPI awareness in its manifest, so its window
// coordinates are normally the monitor's physical pixels, as TOUCHINPUT's are; a
// thread or window that runs DPI-unaware (a fixed-layout window's scope) gets logical,
// scaled coordinates instead. The window's own logical-to-physical conversion gives
// both corners in physical pixels either way; a linear map between the two spans then
// keeps the hundredths of a pixel that converting every contact with
// PhysicalToLogicalPointForPerMonitorDPI (integer POINTs) would lose, and costs two
// calls per message instead of one per contact. Where the conversion fails the
// display counts as unscaled.
RECT PhysicalSpan(HWND window, const RECT& logical) {
    POINT topLeft{logical.left, logical.top};
    POINT bottomRight{logical.right, logical.bottom};
    if (!window || !::LogicalToPhysicalPointForPerMonitorDPI(window, &topLeft) ||
        !::LogicalToPhysicalPointForPerMonitorDPI(window, &bottomRight)) {
        return RECT{0, 0, 0, 0};
    }
    return RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

}  // namespace tpt

/*
 * Gives the palm threshold for the monitor a window is on, worked out from its physical and pixel
 * size and kept until the monitor differs.
 */
#include "tool/ink/MonitorPalmThreshold.h"

#include "common/WinHandles.h"
#include "tool/ink/PalmEraser.h"

namespace tpt {

float MonitorPalmThreshold::For(HWND window) {
    const HMONITOR on = window ? ::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST) : nullptr;
    if (known && on == monitor)
        return threshold;
    monitor = on;
    known = true;
    // Stands when there is no window or the monitor's details or device context cannot be had.
    // That result is kept too, so a failed query is not repeated for the same monitor.
    threshold = PalmEraser::kDefaultThreshold;
    MONITORINFOEXW info{};
    info.cbSize = sizeof(info);
    if (on && ::GetMonitorInfoW(on, &info)) {
        // The monitor's own device context gives its physical size (from its EDID).
        UniqueMemoryDc dc(::CreateDCW(L"DISPLAY", info.szDevice, nullptr, nullptr));
        if (dc) {
            threshold = PalmAreaThreshold(::GetDeviceCaps(dc.get(), HORZSIZE),
                                          ::GetDeviceCaps(dc.get(), VERTSIZE),
                                          info.rcMonitor.right - info.rcMonitor.left,
                                          info.rcMonitor.bottom - info.rcMonitor.top);
        }
    }
    return threshold;
}

}  // namespace tpt

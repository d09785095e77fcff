#pragma once
// The palm threshold (PalmAreaThreshold) of the monitor a window is on, from the
// monitor's physical size; looked up again only when the window is on another monitor.

#include <windows.h>

namespace tpt {

class MonitorPalmThreshold {
  public:
    // Square pixels; the default threshold where the monitor's size cannot be read.
    float For(HWND window);

  private:
    HMONITOR monitor = nullptr;
    bool known = false;
    float threshold = 0;
};

}  // namespace tpt

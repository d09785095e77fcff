#pragma once
// The laser's trails and their fading frames on the canvas: the timer is set for the
// next frame that changes a pixel, and each frame says which whole pixels of the
// canvas to repaint, one area per fading trail, so that trails far apart do not
// repaint the ink between them.

#include "tool/ink/LaserInk.h"
#include "tool/ink/WindowTimer.h"

#include <windows.h>

#include <cstdint>
#include <vector>

namespace tpt {

class LaserFrames {
  public:
    explicit LaserFrames(UINT_PTR timerId) noexcept : timer(timerId) {}

    LaserInk& Trails() noexcept { return trails; }
    const LaserInk& Trails() const noexcept { return trails; }
    // The timer of window set for the next frame, or killed when none is to come.
    void Schedule(HWND window, uint64_t now) { timer.Schedule(window, trails.NextFrameIn(now)); }
    // The frame of now: the trails faded out are forgotten; the areas to repaint.
    std::vector<RECT> Advance(uint64_t now);
    // The trails over clip of the canvas's surface as they are now: those still drawn
    // or held through graphics, then the fading ones blended into its premultiplied
    // 32-bit pixels (width x height).
    void Paint(Gdiplus::Graphics& graphics, void* pixels, int width, int height, const RECT& clip,
               uint64_t now);

  private:
    LaserInk trails;
    WindowTimer timer;
};

}  // namespace tpt

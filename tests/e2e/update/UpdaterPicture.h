#pragma once
// What the updater window should show for a status, drawn in this process by
// the updater's own painting code with the fonts and settings its window uses,
// and how far a capture of the real window on the screen is from it. The
// status text of the real window cannot be read from outside any other way.

#include <windows.h>

#include <cstddef>
#include <string>

#include "StatusPicture.h"
#include "support/Screenshot.h"
#include "updater/UpdaterState.h"

namespace tpt::test {

// The whole 460 x 276 window for that status, no button lit.
ScreenImage DrawUpdaterPicture(const UpdateStatus& status);

// The real window as it is on the screen now (empty image when it is gone).
ScreenImage CaptureUpdater(HWND window);

// Pixels of the two same-sized images where some colour channel differs by
// more than tolerance; every pixel when the sizes differ.
size_t DifferingPixels(const ScreenImage& a, const ScreenImage& b, int tolerance = 24);

}  // namespace tpt::test

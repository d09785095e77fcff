/*
 * Pairs a drawn updater picture with a screen capture, both with their origin at the window's
 * corner, and counts where they differ.
 */
#include "UpdaterPicture.h"

#include <algorithm>

#include "updater/UpdaterLayout.h"

namespace tpt::test {

ScreenImage DrawUpdaterPicture(const UpdateStatus& status) {
    ScreenImage image;
    image.pixels = DrawUpdaterPixels(status);
    if (!image.pixels.empty()) {
        image.width = kUpdaterWidth;
        image.height = kUpdaterHeight;
    }
    return image;
}

ScreenImage CaptureUpdater(HWND window) {
    RECT r{};
    // The window can close between the two calls, so the second result is checked too.
    if (!::IsWindow(window) || !::GetWindowRect(window, &r))
        return {};
    ScreenImage image = CaptureScreen(&r);
    // Positions relative to the window, as in the drawn picture.
    image.left = 0;
    image.top = 0;
    return image;
}

size_t DifferingPixels(const ScreenImage& a, const ScreenImage& b, int tolerance) {
    // The extra one keeps the result above zero even when neither image has pixels.
    if (a.width != b.width || a.height != b.height)
        return std::max(a.pixels.size(), b.pixels.size()) + 1;
    return DifferingPixels(a.pixels, b.pixels, tolerance);
}

}  // namespace tpt::test

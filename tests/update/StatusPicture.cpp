/*
 * Builds an updater status, paints it off screen with the updater's own DrawUpdater, and compares
 * the result with other pixels. The status goes through a memory bitmap into a top-down array of
 * 32-bit pixels, the same layout that a window capture uses. DifferingPixels then counts the
 * pixels that do not match. GDI+ must be running before anything is drawn.
 */
#include "StatusPicture.h"

#include <algorithm>
#include <cstdlib>

#include "common/Paint.h"
#include "common/Version.h"
#include "common/WinHandles.h"
#include "updater/UpdaterLayout.h"
#include "updater/UpdaterWindow.h"

namespace tpt::test {

UpdateStatus UpdaterStatus(UpdatePhase phase, const std::wstring& message,
                           const std::wstring& installed, const std::wstring& offered) {
    UpdateStatus status;
    status.phase = phase;
    status.message = message;
    status.current = ParseVersion(installed);
    // An empty or unreadable installed version therefore shows as not recorded.
    status.localRecorded = status.current.valid;
    status.latest = ParseVersion(offered);
    return status;
}

std::vector<uint32_t> DrawUpdaterPixels(const UpdateStatus& status) {
    const int width = kUpdaterWidth;
    const int height = kUpdaterHeight;
    // The same kind of surface the window paints into: a bitmap compatible
    // with the screen, drawn with the window's fonts and rendering hints.
    WindowDc screen(nullptr);
    UniqueMemoryDc memory(::CreateCompatibleDC(screen.get()));
    UniqueBitmap bitmap(::CreateCompatibleBitmap(screen.get(), width, height));
    if (!memory || !bitmap)
        return {};
    {
        // The inner block ends the drawing and takes the bitmap out of the device context, because
        // GetDIBits requires a bitmap that is not selected.
        ScopedSelect select(memory.get(), bitmap.get());
        auto titleFont = CreateUiFont(16);
        auto bodyFont = CreateUiFont(14);
        auto smallFont = CreateUiFont(12);
        Gdiplus::Graphics graphics(memory.get());
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
        DrawUpdater(graphics, status, HitNone, titleFont.get(), bodyFont.get(), smallFont.get());
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height asks for rows from top to bottom.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0);
    if (!::GetDIBits(memory.get(), bitmap.get(), 0, height, pixels.data(), &info, DIB_RGB_COLORS)) {
        return {};
    }
    // GDI leaves no usable alpha in the high byte, so it is set to opaque.
    for (auto& p : pixels)
        p |= 0xFF000000u;
    return pixels;
}

size_t DifferingPixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b,
                       int tolerance) {
    if (a.size() != b.size() || a.empty())
        return std::max(a.size(), b.size()) + 1;
    size_t count = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        for (int shift = 0; shift < 24; shift += 8) {
            // The channels are cast to int first, since an unsigned difference such as 16 - 32
            // would wrap.
            int d =
                static_cast<int>((a[i] >> shift) & 0xFF) - static_cast<int>((b[i] >> shift) & 0xFF);
            if (std::abs(d) > tolerance) {
                ++count;
                // One channel is enough, so a pixel counts once even when all three differ.
                break;
            }
        }
    }
    return count;
}

}  // namespace tpt::test

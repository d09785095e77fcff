#include "UpdaterPicture.h"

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
    status.localRecorded = status.current.valid;
    status.latest = ParseVersion(offered);
    return status;
}

ScreenImage DrawUpdaterPicture(const UpdateStatus& status) {
    ScreenImage image;
    image.width = kUpdaterWidth;
    image.height = kUpdaterHeight;
    // The same kind of surface the window paints into: a bitmap compatible
    // with the screen, drawn with the window's fonts and rendering hints.
    WindowDc screen(nullptr);
    UniqueMemoryDc memory(::CreateCompatibleDC(screen.get()));
    UniqueBitmap bitmap(::CreateCompatibleBitmap(screen.get(), image.width, image.height));
    if (!memory || !bitmap)
        return image;
    {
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
    info.bmiHeader.biWidth = image.width;
    info.bmiHeader.biHeight = -image.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    image.pixels.assign(static_cast<size_t>(image.width) * image.height, 0);
    if (!::GetDIBits(memory.get(), bitmap.get(), 0, image.height, image.pixels.data(), &info,
                     DIB_RGB_COLORS)) {
        image.pixels.clear();
    }
    for (auto& p : image.pixels)
        p |= 0xFF000000u;
    return image;
}

ScreenImage CaptureUpdater(HWND window) {
    RECT r{};
    if (!::IsWindow(window) || !::GetWindowRect(window, &r))
        return {};
    ScreenImage image = CaptureScreen(&r);
    // Positions relative to the window, as in the drawn picture.
    image.left = 0;
    image.top = 0;
    return image;
}

size_t DifferingPixels(const ScreenImage& a, const ScreenImage& b, int tolerance) {
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size() ||
        a.pixels.empty()) {
        return std::max(a.pixels.size(), b.pixels.size()) + 1;
    }
    size_t count = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        uint32_t p = a.pixels[i];
        uint32_t q = b.pixels[i];
        for (int shift = 0; shift < 24; shift += 8) {
            int d = static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF);
            if (std::abs(d) > tolerance) {
                ++count;
                break;
            }
        }
    }
    return count;
}

}  // namespace tpt::test

/*
 * Draws the icon eight times too large in each direction and averages every 8 x 8 block into one
 * straight-alpha pixel. The caller's image is written only after the large bitmap has been made
 * and locked, so a false return leaves it as it was. GDI+ must already be running.
 */
#include "tool/icon/AppIconImage.h"

#include <memory>

#include "common/Paint.h"
#include "common/Settings.h"
#include "tool/icon/TrayIconImage.h"

namespace tpt {

bool DrawAppIconImage(int size, IconImage& image) {
    if (size <= 0)
        return false;
    const int k = kAppIconSupersampling;
    // A 16 pixel icon is drawn on 128 x 128.
    const int fine = size * k;
    Gdiplus::Bitmap bitmap(fine, fine, PixelFormat32bppARGB);
    if (bitmap.GetLastStatus() != Gdiplus::Ok)
        return false;
    {
        // The Graphics ends with this scope, so drawing is over before the bits are locked and
        // read.
        Gdiplus::Graphics graphics(&bitmap);
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        graphics.Clear(Gdiplus::Color(0));
        graphics.ScaleTransform(static_cast<float>(k), static_cast<float>(k));
        // The tray icon's design in the default theme colour; unlike the tray
        // icon, the mark narrows to points at both ends.
        DrawTrayIconDesign(graphics, size, kDefaultThemeColor, true);
    }
    Gdiplus::Rect area(0, 0, fine, fine);
    Gdiplus::BitmapData data{};
    if (bitmap.LockBits(&area, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) !=
        Gdiplus::Ok) {
        return false;
    }
    image.size = size;
    // Zero is full transparency, which blocks without any alpha simply keep.
    image.pixels.assign(static_cast<size_t>(size) * size, 0);
    const auto* base = static_cast<const uint8_t*>(data.Scan0);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Colours are averaged weighted by their alpha (premultiplied).
            uint64_t alpha = 0, red = 0, green = 0, blue = 0;
            for (int sy = 0; sy < k; ++sy) {
                const auto* row =
                    reinterpret_cast<const uint32_t*>(base + (y * k + sy) * data.Stride);
                for (int sx = 0; sx < k; ++sx) {
                    const uint32_t p = row[x * k + sx];
                    const uint32_t a = p >> 24;
                    alpha += a;
                    red += ((p >> 16) & 0xFF) * a;
                    green += ((p >> 8) & 0xFF) * a;
                    blue += (p & 0xFF) * a;
                }
            }
            if (alpha == 0)
                continue;
            const uint64_t samples = static_cast<uint64_t>(k) * k;
            // Adding half the divisor rounds to nearest. A block half opaque red and half clear
            // sums to alpha 32 * 255 = 8160, giving a = 8192 / 64 = 128, while r = 255: the edge
            // fades without turning dark.
            const auto a = static_cast<uint32_t>((alpha + samples / 2) / samples);
            const auto r = static_cast<uint32_t>((red + alpha / 2) / alpha);
            const auto g = static_cast<uint32_t>((green + alpha / 2) / alpha);
            const auto b = static_cast<uint32_t>((blue + alpha / 2) / alpha);
            image.pixels[static_cast<size_t>(y) * size + x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    bitmap.UnlockBits(&data);
    return true;
}

}  // namespace tpt

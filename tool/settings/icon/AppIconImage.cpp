/*
 * Draws the icon in memory with GDI+: a rounded square in the default theme colour, then a white
 * mark sampled from a quadratic curve and filled through the outline that Stroke builds.
 * Coordinates are design units times u, so one set of numbers serves every size. GDI+ must already
 * be started.
 */
#include "tool/settings/icon/AppIconImage.h"

#include <utility>
#include <vector>

#include "common/Settings.h"
#include "tool/ink/Stroke.h"

namespace tpt {

std::unique_ptr<Gdiplus::Bitmap> DrawAppIconBitmap(int size) {
    if (size <= 0)
        return nullptr;
    // The tray icon's 64 x 64 design grid scaled to the requested size.
    const float u = static_cast<float>(size) / 64.0f;
    auto bitmap = std::make_unique<Gdiplus::Bitmap>(size, size, PixelFormat32bppARGB);
    if (bitmap->GetLastStatus() != Gdiplus::Ok)
        return nullptr;

    {
        // The inner scope ends the Graphics before the bitmap it draws on is handed out.
        Gdiplus::Graphics graphics(bitmap.get());
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        graphics.Clear(Gdiplus::Color(0));

        Gdiplus::GraphicsPath square;
        const float d = 30 * u;
        // The corner radius is 15 units; the far arcs begin at 32.5, so the square spans 1.5 to
        // 62.5.
        square.AddArc(1.5f * u, 1.5f * u, d, d, 180, 90);
        square.AddArc(32.5f * u, 1.5f * u, d, d, 270, 90);
        square.AddArc(32.5f * u, 32.5f * u, d, d, 0, 90);
        square.AddArc(1.5f * u, 32.5f * u, d, d, 90, 90);
        square.CloseFigure();
        Gdiplus::SolidBrush theme(ArgbColor(kDefaultThemeColor | 0xFF000000u));
        graphics.FillPath(&theme, &square);

        const InkPoint p0{16 * u, 47 * u}, p1{26 * u, 10 * u}, p2{49 * u, 20 * u};
        std::vector<InkPoint> points;
        points.reserve(26);
        for (int i = 0; i <= 25; ++i) {
            const float t = static_cast<float>(i) / 25.0f;
            // The weights sum to 1: i = 5 gives t = 0.2, weights 0.64, 0.32 and 0.04, and at size
            // 64 the point (20.52, 34.08).
            const float a = (1 - t) * (1 - t), b = 2 * (1 - t) * t, c = t * t;
            points.push_back({a * p0.x + b * p1.x + c * p2.x, a * p0.y + b * p1.y + c * p2.y});
        }
        // Unlike the tray icon, the mark of the application icon tapers at both ends.
        Stroke mark(std::move(points), 0xFFFFFFFFu, 9 * u, true, true);
        if (Gdiplus::GraphicsPath* outline = mark.Outline()) {
            Gdiplus::SolidBrush white(ArgbColor(mark.Color()));
            graphics.FillPath(&white, outline);
        }
    }
    return bitmap;
}

}  // namespace tpt

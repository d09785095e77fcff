/*
 * Draws a rounded square with a white curved mark on a 64-unit grid scaled to the requested edge.
 * DrawTrayIconDesign paints on whatever Graphics it is given, under that Graphics' own transform,
 * and MakeTrayIcon uses it on a transparent bitmap that becomes the icon.
 */
#include "tool/icon/TrayIconImage.h"

#include "common/Paint.h"
#include "common/Settings.h"
#include "tool/ink/Stroke.h"

#include <vector>

namespace tpt {

std::vector<InkPoint> TrayIconMarkPoints(int size) {
    const float u = static_cast<float>(size) / 64.0f;
    // A quadratic curve rising from the lower left and bending over to the right.
    const InkPoint p0{16 * u, 47 * u}, p1{26 * u, 10 * u}, p2{49 * u, 20 * u};
    std::vector<InkPoint> points;
    points.reserve(26);
    for (int i = 0; i <= 25; ++i) {
        const float t = static_cast<float>(i) / 25.0f;
        // The weights add up to 1, so the curve starts at p0 and ends at p2, and p1 only pulls it.
        // At size 64 and i = 5, t is 0.2, the weights are 0.64, 0.32 and 0.04, and the point is
        // (20.52, 34.08).
        const float a = (1 - t) * (1 - t), b = 2 * (1 - t) * t, c = t * t;
        points.push_back({a * p0.x + b * p1.x + c * p2.x, a * p0.y + b * p1.y + c * p2.y});
    }
    return points;
}

void DrawTrayIconDesign(Gdiplus::Graphics& graphics, int size, uint32_t color, bool taperedMark) {
    // The design is a 64 x 64 grid scaled to the requested size.
    const float u = static_cast<float>(size) / 64.0f;
    // The square is always opaque, whatever alpha the colour carries.
    Gdiplus::GraphicsPath square;
    // Corner radius 15 units. The far arcs end at 32.5 + 30 = 62.5, leaving the same 1.5 unit
    // margin as at the near side; GDI+ joins the arcs with straight edges.
    const float d = 30 * u;
    square.AddArc(1.5f * u, 1.5f * u, d, d, 180, 90);
    square.AddArc(32.5f * u, 1.5f * u, d, d, 270, 90);
    square.AddArc(32.5f * u, 32.5f * u, d, d, 0, 90);
    square.AddArc(1.5f * u, 32.5f * u, d, d, 90, 90);
    square.CloseFigure();
    Gdiplus::SolidBrush squareBrush(ArgbColor(color | 0xFF000000u));
    graphics.FillPath(&squareBrush, &square);

    Stroke mark(TrayIconMarkPoints(size), 0xFFFFFFFFu, 9 * u, taperedMark, taperedMark);
    if (Gdiplus::GraphicsPath* outline = mark.Outline()) {
        Gdiplus::SolidBrush white(ArgbColor(mark.Color()));
        graphics.FillPath(&white, outline);
    }
}

HICON MakeTrayIcon(int size) {
    if (size <= 0)
        return nullptr;
    Gdiplus::Bitmap bitmap(size, size, PixelFormat32bppARGB);
    if (bitmap.GetLastStatus() != Gdiplus::Ok)
        return nullptr;
    {
        Gdiplus::Graphics graphics(&bitmap);
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        graphics.Clear(Gdiplus::Color(0));
        DrawTrayIconDesign(graphics, size, ThemeColor(), false);
    }
    HICON icon = nullptr;
    if (bitmap.GetHICON(&icon) != Gdiplus::Ok)
        return nullptr;
    return icon;
}

}  // namespace tpt

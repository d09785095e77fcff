#pragma once
// Drawing routines of the ordinary windows (settings, updater) and the
// rounded-rectangle path the overlay painter shares.

#include <windows.h>
// GDI+ C++ headers need min/max and the COM basics before them.
#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <objidl.h>
#include <gdiplus.h>

#include <cstdint>
#include <memory>
#include <string>

namespace tpt {

void AddRoundRectPath(Gdiplus::GraphicsPath& path, const Gdiplus::RectF& rect, float radius);
void FillRoundRect(Gdiplus::Graphics& graphics, const RECT& rect, float radius, uint32_t fill,
                   uint32_t border, float borderWidth);
// alignment: 0 near (left), 1 centre, 2 far (right). A null font draws nothing.
void DrawTextInRect(Gdiplus::Graphics& graphics, const std::wstring& text,
                    const Gdiplus::Font* font, const RECT& rect, uint32_t color, int alignment);
uint32_t ScaleColor(uint32_t color, float factor) noexcept;
bool IsLightColor(uint32_t color) noexcept;
std::unique_ptr<Gdiplus::Font> CreateUiFont(float size);
std::wstring FormatColorHex(uint32_t color);
// The class id of GDI+'s PNG encoder; false when GDI+ has none.
bool FindPngEncoder(CLSID& clsid);

inline Gdiplus::Color ArgbColor(uint32_t argb) {
    return Gdiplus::Color(static_cast<Gdiplus::ARGB>(argb));
}

// How the overlays and the ink canvas draw onto their per-pixel-alpha
// surfaces: source over, anti-aliased, pixel centres at half a pixel. Whatever
// has to look as the canvas shows it (the ink layer, the laser's trails, the
// annotated pictures) draws with the same setup.
void SetUpCanvasDrawing(Gdiplus::Graphics& graphics);

// Source over of one premultiplied ARGB pixel onto another.
constexpr uint32_t PremultipliedOver(uint32_t top, uint32_t under) noexcept {
    const uint32_t alpha = top >> 24;
    if (alpha == 255)
        return top;
    if (top == 0)
        return under;
    const uint32_t keep = 255 - alpha;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t t = (top >> shift) & 0xFF;
        const uint32_t u = (under >> shift) & 0xFF;
        const uint32_t v = t + (u * keep + 127) / 255;
        out |= (v < 255 ? v : 255) << shift;
    }
    return out;
}

// A premultiplied pixel at opacity/256 of its own (256: as it is).
constexpr uint32_t ScalePremultiplied(uint32_t pixel, uint32_t opacity) noexcept {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= ((((pixel >> shift) & 0xFF) * opacity) >> 8) << shift;
    return out;
}

// GdiplusStartup/GdiplusShutdown for one scope.
class GdiplusSession {
  public:
    // What ends GDI+ at the end of the scope.
    using ShutdownFunction = decltype(&Gdiplus::GdiplusShutdown);

    explicit GdiplusSession(ShutdownFunction shutdown = &Gdiplus::GdiplusShutdown) noexcept
        : shutdown_(shutdown) {
        Gdiplus::GdiplusStartupInput input;  // version 1, no callback, background thread on
        ok_ = Gdiplus::GdiplusStartup(&token_, &input, nullptr) == Gdiplus::Ok;
    }
    ~GdiplusSession() {
        if (ok_ && !released_)
            shutdown_(token_);
    }
    GdiplusSession(const GdiplusSession&) = delete;
    GdiplusSession& operator=(const GdiplusSession&) = delete;
    bool ok() const noexcept { return ok_; }
    // GDI+ stays up until the process exits: a thread left running may still
    // be inside it, and shutting it down under that thread would crash it.
    void Release() noexcept { released_ = true; }

  private:
    ShutdownFunction shutdown_;
    ULONG_PTR token_ = 0;
    bool ok_ = false;
    bool released_ = false;
};

}  // namespace tpt

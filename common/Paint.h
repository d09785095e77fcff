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

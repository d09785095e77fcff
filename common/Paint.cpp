/*
 * Draws filled, bordered and rounded shapes and single-line text with GDI+, and does small colour
 * sums on packed ARGB values. A shape goes from a Win32 RECT to a GDI+ rectangle, then to a path
 * when its corners are round; fill comes before border so that the border stays on top. Nothing is
 * kept between calls, but GDI+ must be running during those that draw, create a font or look up
 * the encoder.
 */
#include "common/Paint.h"

#include <cmath>
#include <string_view>
#include <vector>

#include "common/StrUtil.h"

namespace tpt {
namespace {

Gdiplus::RectF ToRectF(const RECT& rect) {
    return Gdiplus::RectF(static_cast<Gdiplus::REAL>(rect.left),
                          static_cast<Gdiplus::REAL>(rect.top),
                          static_cast<Gdiplus::REAL>(rect.right - rect.left),
                          static_cast<Gdiplus::REAL>(rect.bottom - rect.top));
}

uint32_t ScaleChannel(uint32_t channel, float factor) noexcept {
    // The product is cut, not rounded: 255 at 0.85 is 216.75 and gives 216.
    const float scaled = static_cast<float>(channel) * factor;
    // Out-of-range factors (never used by callers) must not make the cast undefined.
    if (!(scaled > -2147483648.0f && scaled < 2147483647.0f))
        return 0;
    return static_cast<uint32_t>(static_cast<int32_t>(scaled)) & 0xFFu;
}

}  // namespace

void AddRoundRectPath(Gdiplus::GraphicsPath& path, const Gdiplus::RectF& rect, float radius) {
    // The radius is held to half the shorter side so that arcs cannot overlap. For a 100 by 20
    // rectangle and radius 16, d is 20 and the short ends become half circles.
    const float d = 2.0f * std::min(radius, std::min(rect.Width, rect.Height) / 2.0f);
    // The corners run clockwise from the top left. GDI+ joins each arc to the one before with a
    // straight line, so this order draws the edges too; CloseFigure adds the left one.
    path.AddArc(rect.X, rect.Y, d, d, 180.0f, 90.0f);
    path.AddArc(rect.X + rect.Width - d, rect.Y, d, d, 270.0f, 90.0f);
    path.AddArc(rect.X + rect.Width - d, rect.Y + rect.Height - d, d, d, 0.0f, 90.0f);
    path.AddArc(rect.X, rect.Y + rect.Height - d, d, d, 90.0f, 90.0f);
    path.CloseFigure();
}

void FillRoundRect(Gdiplus::Graphics& graphics, const RECT& rect, float radius, uint32_t fill,
                   uint32_t border, float borderWidth) {
    const Gdiplus::RectF area = ToRectF(rect);
    Gdiplus::SolidBrush brush(ArgbColor(fill));
    // Without a visible radius the corner arcs would have almost no size, so a plain rectangle is
    // drawn.
    if (radius <= 0.01f) {
        graphics.FillRectangle(&brush, area);
        if (border != 0) {
            Gdiplus::Pen pen(ArgbColor(border), borderWidth);
            graphics.DrawRectangle(&pen, area);
        }
        return;
    }
    Gdiplus::GraphicsPath path;
    AddRoundRectPath(path, area, radius);
    graphics.FillPath(&brush, &path);
    // A border of 0 means none. The pen is centred on the outline, so half of borderWidth falls
    // outside rect.
    if (border != 0) {
        Gdiplus::Pen pen(ArgbColor(border), borderWidth);
        graphics.DrawPath(&pen, &path);
    }
}

void DrawTextInRect(Gdiplus::Graphics& graphics, const std::wstring& text,
                    const Gdiplus::Font* font, const RECT& rect, uint32_t color, int alignment) {
    if (!font)
        return;
    Gdiplus::StringFormat format;
    format.SetAlignment(static_cast<Gdiplus::StringAlignment>(alignment));
    format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    format.SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap);
    Gdiplus::SolidBrush brush(ArgbColor(color));
    graphics.DrawString(text.c_str(), static_cast<INT>(text.size()), font, ToRectF(rect), &format,
                        &brush);
}

uint32_t ScaleColor(uint32_t color, float factor) noexcept {
    const uint32_t r = ScaleChannel((color >> 16) & 0xFFu, factor);
    const uint32_t g = ScaleChannel((color >> 8) & 0xFFu, factor);
    const uint32_t b = ScaleChannel(color & 0xFFu, factor);
    return (color & 0xFF000000u) | (r << 16) | (g << 8) | b;
}

bool IsLightColor(uint32_t color) noexcept {
    const uint32_t r = (color >> 16) & 0xFFu;
    const uint32_t g = (color >> 8) & 0xFFu;
    const uint32_t b = color & 0xFFu;
    // Weighted brightness times 1000, so the limit is 140 on a scale of 0 to 255. 0xFFFF8A1E gives
    // 76245 + 81006 + 3420 = 160671 and counts as light; alpha plays no part.
    return r * 299 + g * 587 + b * 114 > 140000;
}

std::unique_ptr<Gdiplus::Font> CreateUiFont(float size) {
    {
        Gdiplus::FontFamily family(L"Microsoft YaHei UI");
        // GDI+ constructors report failure through the status, not by throwing. A system without
        // this family ends up at the generic sans serif below.
        if (family.GetLastStatus() == Gdiplus::Ok) {
            auto font = std::make_unique<Gdiplus::Font>(&family, size, Gdiplus::FontStyleRegular,
                                                        Gdiplus::UnitPixel);
            if (font->GetLastStatus() == Gdiplus::Ok)
                return font;
        }
    }
    return std::make_unique<Gdiplus::Font>(Gdiplus::FontFamily::GenericSansSerif(), size,
                                           Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
}

std::wstring FormatColorHex(uint32_t color) {
    // Alpha is dropped: 0xFFFF8A1E becomes "#FF8A1E".
    return FormatW(L"#%02X%02X%02X", (color >> 16) & 0xFFu, (color >> 8) & 0xFFu, color & 0xFFu);
}

void SetUpCanvasDrawing(Gdiplus::Graphics& graphics) {
    graphics.SetCompositingMode(Gdiplus::CompositingModeSourceOver);
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
}

bool FindPngEncoder(CLSID& clsid) {
    UINT count = 0, size = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0)
        return false;
    // size is in bytes and exceeds count structures, because the strings they point to lie behind
    // them in the same block. MimeType is therefore valid only while buffer lives; the class id is
    // copied out.
    std::vector<uint8_t> buffer(size);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (Gdiplus::GetImageEncoders(count, size, codecs) != Gdiplus::Ok)
        return false;
    for (UINT i = 0; i < count; ++i) {
        if (std::wstring_view(codecs[i].MimeType) == L"image/png") {
            clsid = codecs[i].Clsid;
            return true;
        }
    }
    return false;
}

}  // namespace tpt

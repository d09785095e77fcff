#pragma once
// Drawing primitives of the bars and panels over the slide show: a filled
// rounded rectangle, the vector icon catalogue and one line of centred text.

#include "common/Paint.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tpt {

// Icons drawn on a 64-unit grid across a square rectangle.
enum Glyph : int {
    GlyphNone = -1,
    GlyphPointer = 0,
    GlyphPen = 1,
    GlyphEraser = 2,
    GlyphExit = 3,
    GlyphPrevious = 4,
    GlyphNext = 5,
    GlyphDot = 6,
    GlyphHighlighter = 7,
    GlyphLaser = 8,
    GlyphLine = 9,
    GlyphUndo = 10,
    GlyphRedo = 11,
    GlyphBoard = 20,
    GlyphRectangle = 12,
    GlyphEllipse = 13,
    GlyphArrow = 14,
    GlyphSmartPen = 15,
};

// rect is x, y, width, height; outline 0 draws no outline.
void FillRoundRectF(Gdiplus::Graphics& graphics, const Gdiplus::RectF& rect, float radius,
                    uint32_t fill, uint32_t outline = 0, float outlineWidth = 1.0f);
// arg is used by GlyphDot only; unknown glyph values draw nothing.
void DrawGlyph(Gdiplus::Graphics& graphics, Glyph glyph, const Gdiplus::RectF& rect, uint32_t color,
               int arg);
// One unwrapped line in the overlay font, centred both ways; size in pixels.
void DrawCenteredText(Gdiplus::Graphics& graphics, const std::wstring& text,
                      const Gdiplus::RectF& rect, uint32_t color, float size);
// The family of all overlay text, chosen at the first call and kept for the process.
const std::wstring& OverlayFontFamily();

// The rectangle GlyphDot fills inside rect for arg.
Gdiplus::RectF GlyphDotRect(const Gdiplus::RectF& rect, int arg) noexcept;
// First of the preferred families that isAvailable accepts, else "Arial".
std::wstring ChooseOverlayFontFamily(const std::function<bool(const wchar_t*)>& isAvailable);

}  // namespace tpt

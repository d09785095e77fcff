#pragma once
// A 32-bit bitmap to paint into and read pixels from, and colour comparisons.

#include <windows.h>

#include <cstdint>
#include <string>

#include "common/Paint.h"

namespace tpt::test {

// The RGB of an ARGB value and a tolerance check per channel.
bool Near(uint32_t actual, uint32_t expected, int tolerance);
std::string Hex(uint32_t argb);

// Renders PaintSettings-like output: a 32-bit bitmap and pixel reads.
class Canvas32 {
  public:
    Canvas32(int width, int height);
    Gdiplus::Bitmap& bitmap() { return bitmap_; }
    uint32_t Pixel(int x, int y);
    // The pixel with the lowest and the highest luminance inside a rectangle.
    uint32_t Darkest(const RECT& rect);
    uint32_t Brightest(const RECT& rect);

  private:
    Gdiplus::Bitmap bitmap_;
};

}  // namespace tpt::test

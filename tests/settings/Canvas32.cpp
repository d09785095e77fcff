/*
 * Draws on a GDI+ bitmap and reads colours back as ARGB. Darkest and Brightest visit a rectangle
 * pixel by pixel through Pixel and rank what they find by Luminance. Near and Hex work on plain
 * colour values and need no bitmap.
 */
#include "Canvas32.h"

#include <cstdio>

namespace tpt::test {

bool Near(uint32_t actual, uint32_t expected, int tolerance) {
    // Compares blue, green and red; alpha is left out.
    for (int shift : {0, 8, 16}) {
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        if (a - e > tolerance || e - a > tolerance)
            return false;
    }
    return true;
}

std::string Hex(uint32_t argb) {
    char text[16];
    std::snprintf(text, sizeof(text), "%08X", static_cast<unsigned>(argb));
    return text;
}

Canvas32::Canvas32(int width, int height) : bitmap_(width, height, PixelFormat32bppARGB) {}

uint32_t Canvas32::Pixel(int x, int y) {
    Gdiplus::Color color;
    bitmap_.GetPixel(x, y, &color);
    return color.GetValue();
}

namespace {

int Luminance(uint32_t c) {
    // The weights add up to 1000, so white gives 255000, well inside an int.
    return static_cast<int>(((c >> 16) & 0xFF) * 299 + ((c >> 8) & 0xFF) * 587 + (c & 0xFF) * 114);
}

}  // namespace

uint32_t Canvas32::Darkest(const RECT& rect) {
    // Starts at white, which is also the answer for an empty rectangle. On a tie the first pixel
    // found stays.
    uint32_t best = 0xFFFFFFFF;
    for (int y = rect.top; y < rect.bottom; ++y) {
        for (int x = rect.left; x < rect.right; ++x) {
            const uint32_t c = Pixel(x, y);
            if (Luminance(c) < Luminance(best))
                best = c;
        }
    }
    return best;
}

uint32_t Canvas32::Brightest(const RECT& rect) {
    // Starts at opaque black, the answer for an empty rectangle.
    uint32_t best = 0xFF000000;
    for (int y = rect.top; y < rect.bottom; ++y) {
        for (int x = rect.left; x < rect.right; ++x) {
            const uint32_t c = Pixel(x, y);
            if (Luminance(c) > Luminance(best))
                best = c;
        }
    }
    return best;
}

}  // namespace tpt::test

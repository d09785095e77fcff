#pragma once
// Comparison and printing of rectangles, and pixel helpers for overlay tests.

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <ostream>

inline bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline void PrintTo(const RECT& r, std::ostream* os) {
    *os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

namespace tpt::test {

inline int Alpha(uint32_t argb) {
    return static_cast<int>(argb >> 24);
}
inline int Red(uint32_t argb) {
    return static_cast<int>((argb >> 16) & 0xFF);
}
inline int Green(uint32_t argb) {
    return static_cast<int>((argb >> 8) & 0xFF);
}
inline int Blue(uint32_t argb) {
    return static_cast<int>(argb & 0xFF);
}

// Channels of two premultiplied pixels agree within tolerance (anti-aliasing
// and rounding of the rasteriser).
inline bool NearPixel(uint32_t a, uint32_t b, int tolerance = 1) {
    return std::abs(Alpha(a) - Alpha(b)) <= tolerance && std::abs(Red(a) - Red(b)) <= tolerance &&
           std::abs(Green(a) - Green(b)) <= tolerance && std::abs(Blue(a) - Blue(b)) <= tolerance;
}

// AARRGGBB straight colour as premultiplied pixel.
inline uint32_t Premultiply(uint32_t argb) {
    uint32_t a = argb >> 24;
    auto scale = [a](uint32_t c) { return (c * a + 127) / 255; };
    return (a << 24) | (scale((argb >> 16) & 0xFF) << 16) | (scale((argb >> 8) & 0xFF) << 8) |
           scale(argb & 0xFF);
}

}  // namespace tpt::test

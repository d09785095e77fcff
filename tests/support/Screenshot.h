#pragma once
// Screen capture for end-to-end tests: the composited screen as the user
// sees it, saved as PNG under the build tree, and pixel reads from it.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tpt::test {

struct ScreenImage {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, alpha forced to FF, rows top-down

    uint32_t At(int screenX, int screenY) const;
    bool Contains(int screenX, int screenY) const {
        return screenX >= left && screenY >= top && screenX < left + width &&
               screenY < top + height;
    }
};

// Sum of the red, green and blue differences of two colours (alpha ignored).
int ColorDistance(uint32_t a, uint32_t b);

// Captures a screen rectangle (the whole virtual screen when rect is null).
ScreenImage CaptureScreen(const RECT* rect = nullptr);
// Saves as PNG; returns false when GDI+ cannot encode.
bool SavePng(const ScreenImage& image, const std::wstring& path);
// build/screenshots/<name>.png (the folder is created).
std::wstring ScreenshotPath(const std::wstring& name);

}  // namespace tpt::test

/*
 * Copies a part of the screen into memory as 32-bit pixels, which tests can read by screen
 * coordinates, compare by colour or save as PNG. CaptureScreen signals failure by leaving pixels
 * empty, and SavePng refuses such an image. Saving uses GDI+, which must be running by then.
 */
#include "support/Screenshot.h"

#include "support/TestPaths.h"

#include <cstdlib>

#include "common/Paint.h"
#include "common/WinHandles.h"

namespace tpt::test {

uint32_t ScreenImage::At(int screenX, int screenY) const {
    // Captured pixels have alpha FF, so 0 cannot be mistaken for one of them.
    if (!Contains(screenX, screenY))
        return 0;
    // With left 100, top 50 and width 200, the point (103, 52) is at index 2 * 200 + 3 = 403.
    return pixels[static_cast<size_t>(screenY - top) * width + (screenX - left)];
}

int ColorDistance(uint32_t a, uint32_t b) {
    // 0xFF102030 against 0xFF0F2233 gives 1 + 2 + 3 = 6; black against white gives the maximum,
    // 765.
    auto channel = [](uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xFF); };
    return std::abs(channel(a, 16) - channel(b, 16)) + std::abs(channel(a, 8) - channel(b, 8)) +
           std::abs(channel(a, 0) - channel(b, 0));
}

ScreenImage CaptureScreen(const RECT* rect) {
    ScreenImage image;
    if (rect) {
        image.left = rect->left;
        image.top = rect->top;
        image.width = rect->right - rect->left;
        image.height = rect->bottom - rect->top;
    } else {
        image.left = ::GetSystemMetrics(SM_XVIRTUALSCREEN);
        image.top = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
        image.width = ::GetSystemMetrics(SM_CXVIRTUALSCREEN);
        image.height = ::GetSystemMetrics(SM_CYVIRTUALSCREEN);
    }
    if (image.width <= 0 || image.height <= 0)
        return image;
    WindowDc screen(nullptr);
    UniqueMemoryDc memory(::CreateCompatibleDC(screen.get()));
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = image.width;
    // A negative height makes the rows run top-down, as At expects; a positive one would turn the
    // image upside down.
    info.bmiHeader.biHeight = -image.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    UniqueBitmap bitmap(::CreateDIBSection(screen.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!memory || !bitmap || !bits)
        return image;
    {
        ScopedSelect select(memory.get(), bitmap.get());
        ::BitBlt(memory.get(), 0, 0, image.width, image.height, screen.get(), image.left, image.top,
                 SRCCOPY);
    }
    ::GdiFlush();
    // The bits are read directly, so the GdiFlush above has to complete any batched drawing first.
    // Rows of 32-bit pixels have no padding, so one block copy takes them all.
    const auto* src = static_cast<const uint32_t*>(bits);
    image.pixels.assign(src, src + static_cast<size_t>(image.width) * image.height);
    // GDI does not give the alpha byte a useful value, and the PNG could come out transparent
    // without this.
    for (auto& p : image.pixels)
        p |= 0xFF000000u;
    return image;
}

bool SavePng(const ScreenImage& image, const std::wstring& path) {
    if (image.pixels.empty())
        return false;
    CLSID png;
    if (!FindPngEncoder(png))
        return false;
    // The bitmap uses the pixels in place instead of copying them, so the image must outlive it.
    // The stride is 4 bytes per pixel.
    Gdiplus::Bitmap bitmap(image.width, image.height, image.width * 4, PixelFormat32bppARGB,
                           reinterpret_cast<BYTE*>(const_cast<uint32_t*>(image.pixels.data())));
    return bitmap.Save(path.c_str(), &png, nullptr) == Gdiplus::Ok;
}

std::wstring ScreenshotPath(const std::wstring& name) {
    std::wstring folder = BuildPath(L"screenshots");
    ::CreateDirectoryW(folder.c_str(), nullptr);
    return folder + L"\\" + name + L".png";
}

}  // namespace tpt::test

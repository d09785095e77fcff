/*
 * Copies a window's rectangle out of the screen's own device context into a GDI+ bitmap, and
 * writes such bitmaps as PNG. Since the pixels come from the screen, anything lying over the
 * window is captured with it.
 */
#include "WindowCapture.h"

#include <vector>

#include "common/WinHandles.h"
#include "support/Screenshot.h"

namespace tpt::test {

std::unique_ptr<Gdiplus::Bitmap> CaptureWindow(HWND window) {
    RECT rect{};
    ::GetWindowRect(window, &rect);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    WindowDc screen(nullptr);
    UniqueMemoryDc memory(::CreateCompatibleDC(screen.get()));
    UniqueBitmap bitmap(::CreateCompatibleBitmap(screen.get(), width, height));
    if (!memory || !bitmap)
        return nullptr;
    {
        // The selection has to end before the bitmap is wrapped: FromHBITMAP must not be given a
        // bitmap still selected into a device context.
        ScopedSelect select(memory.get(), bitmap.get());
        ::BitBlt(memory.get(), 0, 0, width, height, screen.get(), rect.left, rect.top,
                 SRCCOPY | CAPTUREBLT);
    }
    std::unique_ptr<Gdiplus::Bitmap> wrapped(Gdiplus::Bitmap::FromHBITMAP(bitmap.get(), nullptr));
    if (!wrapped)
        return nullptr;
    Gdiplus::Rect all(0, 0, width, height);
    return std::unique_ptr<Gdiplus::Bitmap>(wrapped->Clone(all, PixelFormat32bppARGB));
}

bool SavePng(Gdiplus::Bitmap& bitmap, const std::wstring& name) {
    UINT count = 0;
    UINT bytes = 0;
    Gdiplus::GetImageEncodersSize(&count, &bytes);
    if (bytes == 0)
        return false;
    // Sized in bytes, not by count, because the encoder strings follow the array in the same
    // block.
    std::vector<uint8_t> buffer(bytes);
    auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    Gdiplus::GetImageEncoders(count, bytes, encoders);
    for (UINT i = 0; i < count; ++i) {
        if (std::wstring(encoders[i].MimeType) == L"image/png") {
            const std::wstring path = ScreenshotPath(name);
            return bitmap.Save(path.c_str(), &encoders[i].Clsid, nullptr) == Gdiplus::Ok;
        }
    }
    return false;
}

}  // namespace tpt::test

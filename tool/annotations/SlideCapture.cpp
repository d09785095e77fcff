#include "tool/annotations/SlideCapture.h"

#include <algorithm>

#include "common/WinHandles.h"

#ifndef PW_RENDERFULLCONTENT
#define PW_RENDERFULLCONTENT 0x00000002
#endif

namespace tpt {

namespace {

// A value no drawing leaves behind: GDI writes alpha 0, and this has alpha 1.
constexpr uint32_t kUntouched = 0x01FE01FE;

bool Touched(const uint32_t* bits, size_t count) {
    return std::any_of(bits, bits + count, [](uint32_t p) { return p != kUntouched; });
}

}  // namespace

bool SlideCapture::Answers(HWND window, UINT timeoutMs) {
    // A window Windows already takes as hung (five seconds without reading
    // its messages) is not even asked.
    if (::IsHungAppWindow(window))
        return false;
    DWORD_PTR result = 0;
    return ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG | SMTO_ERRORONEXIT,
                                 timeoutMs, &result) != 0;
}

std::optional<Pixels> SlideCapture::Take(HWND window, SlideCaptureFailure* failure) {
    auto fail = [failure](SlideCaptureFailure why) -> std::optional<Pixels> {
        if (failure)
            *failure = why;
        return std::nullopt;
    };
    RECT rect{};
    if (!window || !::IsWindow(window) || !::GetWindowRect(window, &rect))
        return fail(SlideCaptureFailure::Gone);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0)
        return fail(SlideCaptureFailure::Gone);
    if (!Answers(window, kAnswerMs))
        return fail(::IsWindow(window) ? SlideCaptureFailure::NotAnswering
                                       : SlideCaptureFailure::Gone);

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    UniqueMemoryDc dc(::CreateCompatibleDC(nullptr));
    if (!dc)
        return fail(SlideCaptureFailure::NoPicture);
    UniqueBitmap bitmap(::CreateDIBSection(dc.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap || !bits)
        return fail(SlideCaptureFailure::NoPicture);
    ScopedSelect select(dc.get(), bitmap.get());
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    auto* pixels = static_cast<uint32_t*>(bits);
    std::fill(pixels, pixels + count, kUntouched);

    bool taken = ::PrintWindow(window, dc.get(), PW_RENDERFULLCONTENT) && (::GdiFlush(), true) &&
                 Touched(pixels, count);
    if (!taken) {
        std::fill(pixels, pixels + count, kUntouched);
        WindowDc source(window);
        taken = source.get() &&
                ::BitBlt(dc.get(), 0, 0, width, height, source.get(), 0, 0, SRCCOPY) &&
                (::GdiFlush(), true) && Touched(pixels, count);
    }
    if (!taken)
        return fail(SlideCaptureFailure::NoPicture);

    Pixels out;
    out.width = width;
    out.height = height;
    out.argb.assign(pixels, pixels + count);
    for (uint32_t& p : out.argb)
        p |= 0xFF000000u;  // a window's picture is opaque
    return out;
}

}  // namespace tpt

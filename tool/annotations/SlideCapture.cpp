#include "tool/annotations/SlideCapture.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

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

// The window's picture, waiting for its program as long as it takes.
std::optional<Pixels> Grab(HWND window, int width, int height) {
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
        return std::nullopt;
    UniqueBitmap bitmap(::CreateDIBSection(dc.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap || !bits)
        return std::nullopt;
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
        return std::nullopt;

    Pixels out;
    out.width = width;
    out.height = height;
    out.argb.assign(pixels, pixels + count);
    for (uint32_t& p : out.argb)
        p |= 0xFF000000u;  // a window's picture is opaque
    return out;
}

// What a picture's own thread hands over, shared with it: the thread may
// outlive the wait when the show stops answering.
struct Handoff {
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    bool abandoned = false;
    std::optional<Pixels> picture;
};

// The windows a picture's thread still waits for (a show that stopped answering).
std::mutex stuckLock;
std::vector<HWND> stuckWindows;

bool Stuck(HWND window) {
    std::lock_guard<std::mutex> guard(stuckLock);
    return std::find(stuckWindows.begin(), stuckWindows.end(), window) != stuckWindows.end();
}

}  // namespace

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
    // A window Windows already takes as hung (five seconds without reading its
    // messages), or one still holding an earlier picture's thread, is not asked.
    if (::IsHungAppWindow(window) || Stuck(window))
        return fail(SlideCaptureFailure::NotAnswering);

    // PrintWindow waits for the show's program without a deadline, so it
    // runs on a thread of its own and is waited for kAnswerMs. No message goes
    // to the show before it: the picture is asked for as soon as it begins.
    auto handoff = std::make_shared<Handoff>();
    try {
        std::thread([handoff, window, width, height]() noexcept {
            std::optional<Pixels> picture;
            try {
                picture = Grab(window, width, height);
            } catch (...) {
                picture.reset();  // out of memory: no picture
            }
            std::lock_guard<std::mutex> guard(handoff->lock);
            handoff->picture = std::move(picture);
            handoff->finished = true;
            if (handoff->abandoned) {
                std::lock_guard<std::mutex> stuck(stuckLock);
                auto it = std::find(stuckWindows.begin(), stuckWindows.end(), window);
                if (it != stuckWindows.end())
                    stuckWindows.erase(it);
            }
            handoff->done.notify_all();
        }).detach();
    } catch (...) {
        return fail(SlideCaptureFailure::NoPicture);
    }
    std::unique_lock<std::mutex> guard(handoff->lock);
    if (!handoff->done.wait_for(guard, std::chrono::milliseconds(kAnswerMs),
                                [&] { return handoff->finished; })) {
        try {
            std::lock_guard<std::mutex> stuck(stuckLock);
            stuckWindows.push_back(window);
            handoff->abandoned = true;
        } catch (...) {
            // Without memory the window is asked again next time.
        }
        return fail(::IsWindow(window) ? SlideCaptureFailure::NotAnswering
                                       : SlideCaptureFailure::Gone);
    }
    if (!handoff->picture)
        return fail(SlideCaptureFailure::NoPicture);
    return std::move(handoff->picture);
}

}  // namespace tpt

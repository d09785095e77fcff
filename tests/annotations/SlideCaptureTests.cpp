// Taking the slide from the show window while windows of ours lie above it,
// and the annotated picture made of it.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>

#include "common/WinHandles.h"
#include "support/FakeShow.h"
#include "support/Screenshot.h"
#include "support/Wait.h"
#include "tool/annotations/AnnotatedPicture.h"
#include "tool/annotations/SlideCapture.h"

namespace tpt {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t kSlideBackground = 0xFF14285A;  // the fake show's slide colour
constexpr uint32_t kCoverColor = 0xFFFF0000;

LRESULT CALLBACK CoverProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The class has no background brush, so the red comes from here. For this message wParam
    // carries the device context to paint in, and returning 1 says the background is erased.
    if (message == WM_ERASEBKGND) {
        RECT r{};
        ::GetClientRect(hwnd, &r);
        UniqueBrush red(::CreateSolidBrush(RGB(255, 0, 0)));
        ::FillRect(reinterpret_cast<HDC>(wParam), &r, red.get());
        return 1;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

// A top-most window over part of the show, as a bar lies over it.
UniqueWindow MakeCover(const RECT& r) {
    // The class name is fixed, so a second call in the same process fails to register it again.
    // The result is ignored because the class from the first call still serves to create the
    // window.
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &CoverProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TptCaptureTestCover";
    ::RegisterClassExW(&wc);
    // WS_EX_NOACTIVATE keeps the cover from becoming the foreground window when it is clicked.
    UniqueWindow w(::CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE,
                                     wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE, r.left, r.top,
                                     r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                                     wc.hInstance, nullptr));
    ::UpdateWindow(w.get());
    return w;
}

TEST(SlideCapture, TakesTheSlideNotTheWindowsAboveIt) {
    std::wstring error;
    auto show = test::FakeShow::Start({}, &error);
    ASSERT_TRUE(show) << test::Narrow(error);
    RECT showRect{};
    ASSERT_TRUE(::GetWindowRect(show->Window(), &showRect));
    const RECT coverRect{showRect.left + 50, showRect.top + 50, showRect.left + 350,
                         showRect.top + 250};
    UniqueWindow cover = MakeCover(coverRect);
    ASSERT_TRUE(cover);
    // The cover is on the screen before the slide is taken.
    ASSERT_TRUE(test::PumpUntil(
        [&] {
            // The probe at +150, +100 is the middle of the 300 by 200 cover. Without this wait the
            // test could pass merely because no cover was showing yet.
            const test::ScreenImage screen = test::CaptureScreen(&coverRect);
            return test::ColorDistance(screen.At(coverRect.left + 150, coverRect.top + 100),
                                       kCoverColor) < 30;
        },
        10s));

    std::optional<Pixels> slide = SlideCapture::Take(show->Window());
    ASSERT_TRUE(slide);
    EXPECT_EQ(slide->width, showRect.right - showRect.left);
    EXPECT_EQ(slide->height, showRect.bottom - showRect.top);
    // Coordinates count from the show window's top left corner, so the cover spans x 50 to 349 and
    // y 50 to 249. Point (150, 100) is therefore under it and (20, 20) is outside.
    auto at = [&](int x, int y) { return slide->argb[static_cast<size_t>(y) * slide->width + x]; };
    EXPECT_LT(test::ColorDistance(at(150, 100), kSlideBackground), 12)
        << std::hex << "under the cover: " << at(150, 100);
    EXPECT_LT(test::ColorDistance(at(20, 20), kSlideBackground), 12) << std::hex << at(20, 20);
    // The slide number in white in the middle.
    int white = 0;
    // The glyph's shape and exact place are not fixed, so one near-white pixel in this 200 pixel
    // stretch of the middle row is enough.
    for (int x = slide->width / 2 - 100; x < slide->width / 2 + 100; ++x)
        white += test::ColorDistance(at(x, slide->height / 2), 0xFFFFFFFF) < 60 ? 1 : 0;
    EXPECT_GT(white, 0) << "the slide's number is in the picture";
    EXPECT_EQ(at(0, 0) >> 24, 0xFFu) << "opaque";
    show->End();
}

TEST(SlideCapture, NothingFromAWindowThatIsGone) {
    EXPECT_FALSE(SlideCapture::Take(nullptr));
    // A destroyed window leaves a handle that is not null but no longer valid, a different input
    // from the nullptr above.
    HWND gone = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr);
    ::DestroyWindow(gone);
    EXPECT_FALSE(SlideCapture::Take(gone));
}

}  // namespace
}  // namespace tpt

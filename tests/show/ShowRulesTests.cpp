// The matching rule of slide-show detection, tested without windows.

#include "tool/show/SlideShowDetection.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace tpt {
namespace {

// RECT keeps right and bottom exclusive, so this is a 1920 by 1080 monitor with its top-left
// corner at the origin of the virtual screen.
constexpr RECT kPrimary{0, 0, 1920, 1080};
// Right of the primary and 120 pixels higher, which brings in a negative top. The sums give right
// 3200 and bottom 904, a 1280 by 1024 monitor.
constexpr RECT kSecond{1920, -120, 1920 + 1280, -120 + 1024};

struct GeometryCase {
    const char* what;
    RECT window;
    bool matches;
};

class MonitorToleranceTest : public testing::TestWithParam<GeometryCase> {};

// In each accepted row the edges and both sizes differ from the monitor by two pixels at most.
// {-1, -1, 1921, 1081} moves each edge by one and so makes the width 1922, still two off; a width
// of 1917 is three off and fails.
TEST_P(MonitorToleranceTest, MatchesWithinTwoPixels) {
    const auto& c = GetParam();
    EXPECT_EQ(RectMatchesMonitor(c.window, kPrimary), c.matches) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MonitorToleranceTest,
    testing::Values(GeometryCase{"exact", {0, 0, 1920, 1080}, true},
                    GeometryCase{"one pixel in on each side", {1, 1, 1919, 1079}, true},
                    GeometryCase{"two pixels narrower and lower", {0, 0, 1918, 1078}, true},
                    GeometryCase{"shifted by two", {2, -2, 1922, 1078}, true},
                    GeometryCase{"two pixels wider", {-1, -1, 1921, 1081}, true},
                    GeometryCase{"three pixels narrower", {0, 0, 1917, 1080}, false},
                    GeometryCase{"three pixels lower", {0, 0, 1920, 1077}, false},
                    GeometryCase{"left off by three", {3, 0, 1923, 1080}, false},
                    GeometryCase{"top off by three", {0, -3, 1920, 1077}, false},
                    GeometryCase{"half the monitor", {0, 0, 960, 1080}, false}));

// The probe for the second monitor lies one pixel inside it on each side (1920 + 1, -120 + 1, 3200
// - 1, 904 - 1), so the tolerance has to work away from the origin too.
TEST(MatchingMonitorTest, FirstMatchingMonitorInListOrder) {
    std::vector<RECT> monitors = {kPrimary, kSecond};
    EXPECT_EQ(MatchingMonitor(kPrimary, monitors), std::optional<size_t>(0));
    // A show on the second monitor matches that monitor's rectangle.
    EXPECT_EQ(MatchingMonitor(RECT{1921, -119, 3199, 903}, monitors), std::optional<size_t>(1));
    // Two identical (mirrored) monitors: the first one is taken.
    std::vector<RECT> mirrored = {kPrimary, kPrimary};
    EXPECT_EQ(MatchingMonitor(kPrimary, mirrored), std::optional<size_t>(0));
    // Spanning both monitors matches neither.
    EXPECT_FALSE(MatchingMonitor(RECT{0, -120, 3200, 1080}, monitors));
}

TEST(MatchingMonitorTest, EmptyRectanglesAndNoMonitorsNeverMatch) {
    std::vector<RECT> none;
    EXPECT_FALSE(MatchingMonitor(kPrimary, none));
    // The style passed here is an accepted one, so the empty monitor list alone must cause the
    // refusal.
    EXPECT_FALSE(IsSlideShowGeometry(kPrimary, WS_POPUP | WS_VISIBLE, none));
    // A degenerate window next to a degenerate monitor is still no show.
    std::vector<RECT> tiny = {RECT{0, 0, 1, 1}};
    // Against a 1 by 1 monitor an empty window is one pixel off on two edges, and the one with
    // bottom -1 is two off. The tolerance alone would take both, so emptiness has to be ruled out
    // separately.
    EXPECT_FALSE(MatchingMonitor(RECT{0, 0, 0, 0}, tiny));
    EXPECT_FALSE(MatchingMonitor(RECT{0, 0, 1, -1}, tiny));
}

// WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so the border and dialog frame rows each set
// half of it. One half is enough to reject a window, while WS_THICKFRAME alone is not.
TEST(ShowStyleTest, CaptionAndBorderBitsReject) {
    struct Case {
        const char* what;
        LONG_PTR style;
        bool borderless;
    } cases[] = {
        {"popup", WS_POPUP | WS_VISIBLE, true},
        {"popup with system menu and maximize", WS_POPUP | WS_VISIBLE | WS_SYSMENU | WS_MAXIMIZE,
         true},
        {"thick frame only", WS_POPUP | WS_THICKFRAME, true},
        {"caption", WS_POPUP | WS_CAPTION, false},
        {"border", WS_POPUP | WS_BORDER, false},
        {"dialog frame", WS_POPUP | WS_DLGFRAME, false},
        {"editing window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, false},
    };
    std::vector<RECT> monitors = {kPrimary};
    for (const auto& c : cases) {
        EXPECT_EQ(IsBorderlessStyle(c.style), c.borderless) << c.what;
        // The window is exactly the monitor's rectangle, so the geometry half holds and the result
        // must follow the style alone.
        EXPECT_EQ(IsSlideShowGeometry(kPrimary, c.style, monitors), c.borderless) << c.what;
    }
}

// The comparison is exact and minds letter case: a caller has to pass a bare, lower-cased name,
// which is the form ImageNameFromPath gives.
TEST(ImageNameTest, OnlyTheFourPresentationNamesExactly) {
    for (auto name : {L"powerpnt.exe", L"wpp.exe", L"wppview.exe", L"wps.exe"}) {
        EXPECT_TRUE(IsPresentationImageName(name)) << name;
    }
    for (auto name : {L"", L"POWERPNT.EXE", L"powerpnt.ex", L"powerpnt.exe ", L"xpowerpnt.exe",
                      L"wpp", L"videoplayer.exe", L"wps.exe.bak", L"C:\\x\\wps.exe"}) {
        EXPECT_FALSE(IsPresentationImageName(name)) << name;
    }
}

TEST(ImageNameTest, FileNameAfterLastBackslashLowerCased) {
    EXPECT_EQ(
        ImageNameFromPath(L"C:\\Program Files\\Microsoft Office\\root\\Office16\\POWERPNT.EXE"),
        L"powerpnt.exe");
    EXPECT_TRUE(IsPresentationImageName(ImageNameFromPath(L"D:\\Kingsoft\\WPS Office\\Wpp.Exe")));
    EXPECT_EQ(ImageNameFromPath(L"WPSVIEW.exe"), L"wpsview.exe");
    // A path ending in a backslash has no file name. The empty result is then refused by
    // IsPresentationImageName, as the list above shows.
    EXPECT_EQ(ImageNameFromPath(L"C:\\dir\\"), L"");
    // Only the backslash separates folders.
    EXPECT_EQ(ImageNameFromPath(L"C:/dir/wps.exe"), L"c:/dir/wps.exe");
}

// The DPI source behind a seam: the function pointer that would come from an
// already-loaded shcore.dll.
UINT g_fakeDpi = 0;
// A plain function pointer carries no state, so the fake reads its answer from these globals. A
// test sets both before it calls MonitorDpi.
HRESULT g_fakeResult = S_OK;
HRESULT WINAPI FakeGetDpiForMonitor(HMONITOR, int type, UINT* x, UINT* y) {
    EXPECT_EQ(type, 0);  // effective DPI
    EXPECT_EQ(*x, 96u);  // outputs preset
    EXPECT_EQ(*y, 96u);
    *x = g_fakeDpi;
    *y = g_fakeDpi + 1;
    // The outputs are written even when the result is a failure, so a caller that ignores the
    // HRESULT would return 144. The vertical value is one higher, so a caller that took y instead
    // of x would return 145.
    return g_fakeResult;
}

TEST(MonitorDpiTest, UsesGetDpiForMonitorElseTheScreenDc) {
    HMONITOR monitor = ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    HDC screen = ::GetDC(nullptr);
    int screenDpi = ::GetDeviceCaps(screen, LOGPIXELSX);
    ::ReleaseDC(nullptr, screen);

    g_fakeDpi = 144;
    g_fakeResult = S_OK;
    EXPECT_EQ(MonitorDpi(monitor, FakeGetDpiForMonitor), 144);
    g_fakeResult = E_INVALIDARG;
    EXPECT_EQ(MonitorDpi(monitor, FakeGetDpiForMonitor), screenDpi);
    // shcore.dll not loaded: no function, every monitor gets the DC's DPI.
    EXPECT_EQ(MonitorDpi(monitor, nullptr), screenDpi);
}

TEST(MonitorDpiTest, EnumMonitorsReportsEveryMonitorWithItsDpi) {
    auto monitors = EnumMonitors();
    ASSERT_EQ(static_cast<int>(monitors.size()), ::GetSystemMetrics(SM_CMONITORS));
    int primaries = 0;
    for (const auto& m : monitors) {
        primaries += m.primary ? 1 : 0;
        EXPECT_GT(m.dpi, 0);
        // EnumMonitors gives rectangles, so the handle is found again from the rectangle.
        // MONITOR_DEFAULTTONULL yields null for a rectangle on no monitor, where the other flags
        // would quietly substitute one.
        EXPECT_EQ(m.dpi, MonitorDpi(::MonitorFromRect(&m.rect, MONITOR_DEFAULTTONULL),
                                    LoadedGetDpiForMonitor()));
        if (m.primary) {
            EXPECT_EQ(m.rect.left, 0);
            EXPECT_EQ(m.rect.top, 0);
            EXPECT_EQ(m.rect.right, ::GetSystemMetrics(SM_CXSCREEN));
            EXPECT_EQ(m.rect.bottom, ::GetSystemMetrics(SM_CYSCREEN));
        }
    }
    EXPECT_EQ(primaries, 1);
}

// The function used is shcore's own GetDpiForMonitor when shcore is in the
// process (under Wine it always is), and none otherwise.
TEST(MonitorDpiTest, GetDpiForMonitorIsShcoresOwnWhenLoaded) {
    // GetModuleHandleW neither loads the library nor adds a reference, so asking does not change
    // the condition being tested.
    const HMODULE shcore = ::GetModuleHandleW(L"shcore.dll");
    const FARPROC expected = shcore ? ::GetProcAddress(shcore, "GetDpiForMonitor") : nullptr;
    std::printf("shcore.dll %s\n", shcore ? "loaded" : "not loaded");
    EXPECT_EQ(reinterpret_cast<void*>(LoadedGetDpiForMonitor()), reinterpret_cast<void*>(expected));
}

}  // namespace
}  // namespace tpt

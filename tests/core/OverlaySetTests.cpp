// The overlays laid out and laid out again with real windows: a bar is only
// ever shown where it belongs, never first at the screen's corner.

#include <gtest/gtest.h>

#include <vector>

#include "common/Paint.h"
#include "tool/core/OverlaySet.h"

namespace tpt {
namespace {

struct Placement {
    HWND window;
    POINT at;
    bool visible;
};

// Every position a window of this thread takes, as the window itself learns it.
std::vector<Placement>* g_placements = nullptr;

LRESULT CALLBACK RecordPlacement(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && g_placements) {
        const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
        if (call->message == WM_WINDOWPOSCHANGED) {
            const auto* pos = reinterpret_cast<const WINDOWPOS*>(call->lParam);
            if (!(pos->flags & SWP_NOMOVE)) {
                g_placements->push_back(Placement{call->hwnd, POINT{pos->x, pos->y},
                                                  ::IsWindowVisible(call->hwnd) != FALSE});
            }
        }
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST(OverlaySetPlacement, BarsAreNeverShownAnywhereButTheirPlace) {
    GdiplusSession gdiplus;
    Settings settings;
    OverlaySet overlays(settings);
    std::wstring failed;
    DWORD error = 0;
    ASSERT_TRUE(overlays.Create(::GetModuleHandleW(nullptr), failed, error))
        << "could not make " << failed.size() << " error " << error;

    std::vector<Placement> placements;
    g_placements = &placements;
    HHOOK hook =
        ::SetWindowsHookExW(WH_CALLWNDPROCRET, RecordPlacement, nullptr, ::GetCurrentThreadId());
    ASSERT_TRUE(hook);
    // Shown on one monitor size, then laid out again for another (the bars change size).
    overlays.Show(OverlayTarget{RECT{0, 0, 1920, 1080}, 96});
    const RECT first = overlays.toolbar.ScreenRect();
    overlays.Refresh(OverlayTarget{RECT{0, 0, 1920, 1080}, 144});
    const RECT second = overlays.toolbar.ScreenRect();
    overlays.TogglePanel(PanelKind::Pen);
    ::UnhookWindowsHookEx(hook);
    g_placements = nullptr;

    EXPECT_NE(first.right - first.left, second.right - second.left) << "no new size";
    const HWND bars[] = {overlays.toolbar.Hwnd(), overlays.pageBarLeft.Hwnd(),
                         overlays.pageBarRight.Hwnd(), overlays.penPanel.Hwnd()};
    int seen = 0;
    for (const Placement& p : placements) {
        bool isBar = false;
        for (HWND bar : bars)
            isBar |= p.window == bar;
        if (!isBar || !p.visible)
            continue;
        ++seen;
        EXPECT_FALSE(p.at.x == 0 && p.at.y == 0) << "a bar went to the corner while shown";
        EXPECT_GT(p.at.y, 540) << "a shown bar away from the bottom edge: " << p.at.x << ","
                               << p.at.y;
    }
    EXPECT_GT(seen, 0) << "no move of a shown bar was seen";
    EXPECT_TRUE(overlays.penPanel.IsVisible());
    overlays.Hide();
}

TEST(OverlaySetPlacement, AWindowThatCannotBeMadeIsNamed) {
    GdiplusSession gdiplus;
    Settings settings;
    OverlaySet overlays(settings);
    std::wstring failed;
    DWORD error = 0;
    ASSERT_TRUE(overlays.Create(::GetModuleHandleW(nullptr), failed, error));
    // A second set of windows for the same objects cannot be made: the first
    // window that fails is named, with the system's reason.
    EXPECT_FALSE(overlays.Create(::GetModuleHandleW(nullptr), failed, error));
    EXPECT_EQ(failed, L"画布");
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_ALREADY_EXISTS));
}

}  // namespace
}  // namespace tpt

// Ink over the fake show, seen from outside as a presenter would: drawing
// with the pen, ink kept per slide, the pen and eraser panels, a new show
// starting clean, and the tray icon with its menu.

#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>

#include "ToolHarness.h"
#include "support/FakeShow.h"
#include "support/Screenshot.h"
#include "support/TestPaths.h"
#include "support/TestWindows.h"
#include "support/Wait.h"
#include "tool/overlay/EraserPanel.h"
#include "tool/overlay/PageBar.h"
#include "tool/overlay/PenPanel.h"
#include "tool/overlay/Toolbar.h"

namespace tpt::test {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t kRed = 0xFFFF3B30;     // default pen colour
constexpr uint32_t kYellow = 0xFFFFCC00;  // 黄色 of the pen panel
constexpr uint32_t kSlideBackground = 0xFF14285A;

// A sloping straight line across the left half of the slide, clear of the
// slide number. Straight, so that the ink lies on it however many of the
// mouse moves a busy program merges into one.
std::vector<POINT> LinePath(int y0) {
    std::vector<POINT> points;
    for (int i = 0; i <= 50; ++i) {
        double t = i / 50.0;
        points.push_back(POINT{static_cast<LONG>(200 + 500 * t), static_cast<LONG>(y0 - 100 * t)});
    }
    return points;
}

bool InkShows(const std::vector<POINT>& path, uint32_t color) {
    return WaitUntil([&] { return CoveredFraction(path, color) > 0.8; }, 15s);
}
bool InkGone(const std::vector<POINT>& path, uint32_t color) {
    return WaitUntil([&] { return CoveredFraction(path, color) < 0.05; }, 15s);
}

POINT Centre(const RECT& windowRect, const RECT& inner) {
    return POINT{windowRect.left + (inner.left + inner.right) / 2,
                 windowRect.top + (inner.top + inner.bottom) / 2};
}

// Screen centre of a button of a layout computed for the bar's unit.
POINT ButtonCentre(HWND bar, const Button* b) {
    RECT r = WindowRectOf(bar);
    if (!b) {
        ADD_FAILURE() << "no such button";
        return POINT{r.left, r.top};
    }
    return Centre(r, b->rect);
}

// The panel that opened above the tool bar, if any.
HWND OpenPanel(ToolRun& tool, HWND toolbar) {
    const RECT t = WindowRectOf(toolbar);
    for (HWND w : WindowsOf(tool.Id(), kBarClass, true)) {
        if (WindowRectOf(w).bottom <= t.top)
            return w;
    }
    return nullptr;
}

class InkE2E : public testing::Test {
  protected:
    void SetUp() override {
        FakeShowOptions o;
        o.slides = 12;
        o.start = 1;
        o.extraArguments = {L"--log-clicks"};  // mouse buttons that reach the show
        std::wstring error;
        show = FakeShow::Start(o, &error);
        ASSERT_TRUE(show) << Narrow(error);
        tool = ToolRun::Start({});
        ASSERT_TRUE(tool);
        ASSERT_TRUE(tool->WaitForOverlays(true, 10s));
        auto bars = tool->VisibleBars();
        ASSERT_EQ(bars.size(), 3u);
        leftBar = bars[0];
        toolbar = bars[1];
        unit = WindowRectOf(toolbar).bottom - WindowRectOf(toolbar).top;
    }
    void TearDown() override {
        if (tool) {
            EXPECT_TRUE(tool->CloseByControlWindow());
        }
        if (show)
            show->End();
    }
    POINT ToolbarButton(ToolbarCommand command) {
        const ToolbarLayout layout = ComputeToolbarLayout(unit);
        return ButtonCentre(toolbar, FindToolbarButton(layout, command));
    }
    void Press(ToolbarCommand command) { Click(ToolbarButton(command)); }
    // A tool-bar press whose effect can be seen.
    bool PressUntil(ToolbarCommand command, const std::function<bool()>& effect) {
        return tool->ClickUntil(ToolbarButton(command), effect);
    }
    bool CanvasTakesInput() {
        return (::GetWindowLongPtrW(tool->Canvas(), GWL_EXSTYLE) & WS_EX_TRANSPARENT) == 0;
    }
    // A click once the tool has caught up with what came before.
    void Click(POINT p) { tool->Click(p.x, p.y); }
    // The canvas takes pen input once it is no longer click-through.
    bool WaitForPenInput() {
        return WaitUntil(
            [&] {
                return (::GetWindowLongPtrW(tool->Canvas(), GWL_EXSTYLE) & WS_EX_TRANSPARENT) == 0;
            },
            5s);
    }
    void TurnPage(bool next) {
        const BarLayout layout = ComputePageBarLayout(unit);
        POINT p = ButtonCentre(leftBar, FindPageBarButton(layout, next ? PageBarCommand::Next
                                                                       : PageBarCommand::Previous));
        const int before = show->Slide();
        ASSERT_TRUE(tool->ClickUntil(p, [&] { return show->Slide() == before + (next ? 1 : -1); }));
    }

    std::unique_ptr<FakeShow> show;
    std::unique_ptr<ToolRun> tool;
    HWND leftBar = nullptr;
    HWND toolbar = nullptr;
    int unit = 0;
};

TEST_F(InkE2E, PenInkStaysWithItsSlide) {
    ASSERT_TRUE(PressUntil(ToolbarCommand::Pen, [&] { return CanvasTakesInput(); }));
    const auto path = LinePath(600);
    EXPECT_TRUE(InkShows(path, kSlideBackground)) << "the slide is not visible under the canvas";
    ASSERT_TRUE(tool->WaitForIdle());
    DragThrough(path);
    EXPECT_TRUE(InkShows(path, kRed)) << "no pen-coloured ink along the path";
    SavePng(CaptureScreen(), ScreenshotPath(L"ink-drawn"));
    for (const auto& key : show->Keys()) {
        EXPECT_NE(key.message, "WM_LBUTTONDOWN") << "the pen drag reached the show";
    }

    TurnPage(true);
    EXPECT_TRUE(InkGone(path, kRed)) << "page 1 ink still shown on page 2";
    SavePng(CaptureScreen(), ScreenshotPath(L"ink-next-slide"));
    TurnPage(false);
    EXPECT_TRUE(InkShows(path, kRed)) << "page 1 ink did not come back";
}

TEST_F(InkE2E, PenPanelChoiceIsSavedAndUsedByTheNextStroke) {
    ASSERT_TRUE(PressUntil(ToolbarCommand::Pen, [&] { return CanvasTakesInput(); }));
    HWND panel = nullptr;  // a second press opens the pen panel
    ASSERT_TRUE(PressUntil(ToolbarCommand::Pen,
                           [&] { return (panel = OpenPanel(*tool, toolbar)) != nullptr; }));
    SavePng(CaptureScreen(), ScreenshotPath(L"ink-pen-panel"));
    const BarLayout panelLayout = ComputePenPanelLayout(unit);
    POINT yellow = ButtonCentre(panel, FindPenColorButton(panelLayout, 5));  // 黄色
    Click(yellow);
    EXPECT_TRUE(
        WaitUntil([&] { return tool->Ini(L"pen", L"color") == std::wstring(L"FFFFCC00"); }, 15s))
        << "config.ini color: " << Narrow(tool->Ini(L"pen", L"color").value_or(L"<absent>"));
    EXPECT_TRUE(::IsWindowVisible(panel)) << "the panel closed after a choice";

    // Starting to draw closes the panel. Without a window manager Wine takes
    // two seconds to hide a window, long enough to merge the mouse moves of
    // a whole drag into one: so a dot closes the panel first, and the stroke
    // follows once the tool is idle again.
    Click(POINT{1500, 300});
    EXPECT_TRUE(WaitUntil([&] { return !::IsWindowVisible(panel); }, 15s));
    ASSERT_TRUE(tool->WaitForIdle());
    const auto path = LinePath(700);
    ASSERT_TRUE(tool->WaitForIdle());
    DragThrough(path);
    EXPECT_TRUE(InkShows(path, kYellow));
    SavePng(CaptureScreen(), ScreenshotPath(L"ink-yellow-stroke"));
}

TEST_F(InkE2E, EraserSwipeClearsTheSlideAndThePanelCloses) {
    ASSERT_TRUE(PressUntil(ToolbarCommand::Pen, [&] { return CanvasTakesInput(); }));
    const auto path = LinePath(600);
    ASSERT_TRUE(tool->WaitForIdle());
    DragThrough(path);
    ASSERT_TRUE(InkShows(path, kRed));

    // The eraser selected, then its panel (a lost first press only means
    // that the next one selects the eraser).
    Press(ToolbarCommand::Eraser);
    HWND panel = nullptr;
    ASSERT_TRUE(PressUntil(ToolbarCommand::Eraser,
                           [&] { return (panel = OpenPanel(*tool, toolbar)) != nullptr; }));
    const RECT pr = WindowRectOf(panel);
    const EraserPanelLayout layout = ComputeEraserPanelLayout(unit);
    const int y = pr.top + (layout.track.top + layout.track.bottom) / 2;
    std::vector<POINT> swipe;
    // The swipe ends on the track: Wine does not keep the mouse captured for
    // a layered window, so a release beyond the panel would go to the canvas.
    ASSERT_TRUE(tool->WaitForIdle());
    for (int x = layout.track.left + 5; x <= layout.track.right - 2; x += 8) {
        swipe.push_back(POINT{pr.left + x, y});
    }
    DragThrough(swipe);
    const auto released = std::chrono::steady_clock::now();
    EXPECT_TRUE(InkGone(path, kRed)) << "the swipe left ink";
    SavePng(CaptureScreen(), ScreenshotPath(L"ink-erased"));
    ASSERT_TRUE(WaitUntil([&] { return !::IsWindowVisible(panel); }, 15s));
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - released);
    std::printf("  eraser panel closed %lld ms after the swipe\n",
                static_cast<long long>(ms.count()));
    EXPECT_GE(ms.count(), 300) << "the panel should stay a moment to show the cleared state";
}

TEST_F(InkE2E, ANewShowWindowStartsWithoutInk) {
    ASSERT_TRUE(PressUntil(ToolbarCommand::Pen, [&] { return CanvasTakesInput(); }));
    const auto path = LinePath(600);
    ASSERT_TRUE(tool->WaitForIdle());
    DragThrough(path);
    ASSERT_TRUE(InkShows(path, kRed));
    ASSERT_TRUE(show->End());
    ASSERT_TRUE(tool->WaitForOverlays(false, 15s));

    FakeShowOptions o;
    std::wstring error;
    show = FakeShow::Start(o, &error);
    ASSERT_TRUE(show) << Narrow(error);
    ASSERT_TRUE(tool->WaitForOverlays(true, 15s));
    EXPECT_TRUE(InkShows(path, kSlideBackground)) << "old ink on the new show";
    // The tool is back to the pointer: the canvas lets clicks through.
    EXPECT_NE(::GetWindowLongPtrW(tool->Canvas(), GWL_EXSTYLE) & WS_EX_TRANSPARENT, 0);
}

bool TrayIconPresent(HWND control) {
    // Modifying an icon succeeds only while it is in the notification area.
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = control;
    data.uID = 1;
    data.uFlags = NIF_TIP;
    wcscpy(data.szTip, L"Tamber PPT tool");
    return ::Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

TEST(TrayE2E, MenuExitEndsTheProgramAndRemovesTheIcon) {
    auto tool = ToolRun::Start({});
    ASSERT_TRUE(tool);
    HWND control = tool->ControlWindow();
    ASSERT_TRUE(control);
    ASSERT_TRUE(WaitUntil([&] { return TrayIconPresent(control); }, 10s)) << "no tray icon";

    // What the shell sends on a right click on the icon.
    ::PostMessageW(control, 0x8014, 1, WM_RBUTTONUP);
    HWND menu = WaitForTopLevelWindow(L"#32768", 0, 15s);
    ASSERT_TRUE(menu) << "the tray menu did not open";
    SavePng(CaptureScreen(), ScreenshotPath(L"tray-menu"));
    // The last item is 退出: Up from no selection wraps to it.
    INPUT keys[4]{};
    const WORD vks[] = {VK_UP, VK_UP, VK_RETURN, VK_RETURN};
    for (int i = 0; i < 4; ++i) {
        keys[i].type = INPUT_KEYBOARD;
        keys[i].ki.wVk = vks[i];
        keys[i].ki.dwFlags = (i % 2) ? KEYEVENTF_KEYUP : 0;
    }
    INPUT upKey[2] = {keys[0], keys[1]};
    INPUT enterKey[2] = {keys[2], keys[3]};
    ::SendInput(2, upKey, sizeof(INPUT));
    ::SendInput(2, enterKey, sizeof(INPUT));
    ASSERT_TRUE(tool->Process().WaitForExit(15s)) << "退出 did not end the program";
    EXPECT_EQ(tool->Process().ExitCode(), 0u);
    EXPECT_FALSE(TrayIconPresent(control)) << "the icon stayed behind";
}

}  // namespace
}  // namespace tpt::test

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

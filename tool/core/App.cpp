#include "tool/core/App.h"

#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

#include "common/WindowThunk.h"
#include "tool/core/OverlayPlacement.h"
#include "tool/ink/TrayIconImage.h"
#include "tool/settings/SettingsWindow.h"
#include "tool/show/KeyInjection.h"
#include "tool/show/PageNumberPrompt.h"
#include "tool/show/SlideShowDetection.h"
#include "tool/update/UpdateCheck.h"

namespace tpt {

namespace {

const wchar_t kCanvasClass[] = L"TamberPptToolCanvas";
const wchar_t kBarClass[] = L"TamberPptToolBar";
const wchar_t kPagePrompt[] = L"当前幻灯片是第几页？（COM 读不到页码时用它校正）";

RECT WindowRect(HWND hwnd) {
    RECT r{0, 0, 0, 0};
    if (hwnd)
        ::GetWindowRect(hwnd, &r);
    return r;
}

// Leading decimal digits of a text; 0 when there are none.
int LeadingNumber(const wchar_t* text) {
    long long value = 0;
    for (const wchar_t* p = text; *p >= L'0' && *p <= L'9'; ++p) {
        value = value * 10 + (*p - L'0');
        if (value > 0x7FFFFFFF)
            return 0x7FFFFFFF;
    }
    return static_cast<int>(value);
}

}  // namespace

App::App(HINSTANCE instanceHandle)
    : instance(instanceHandle), canvas(settings), penPanel(settings) {}

App::~App() {
    // A still-running check must never be joined or destroyed joinable.
    if (updateThread.joinable())
        updateThread.detach();
}

bool App::Start(bool force) {
    LoadSettings(settings, true);
    SetThemeColor(settings.themeColor);

    if (!RegisterOverlayClass(instance, kCanvasClass) ||
        !RegisterOverlayClass(instance, kBarClass)) {
        return false;
    }

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &WindowThunk<App>;
    wc.hInstance = instance;
    wc.lpszClassName = kControlWindowClass;
    ::RegisterClassExW(&wc);

    ::CreateWindowExW(WS_EX_TOOLWINDOW, kControlWindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                      nullptr, instance, this);
    if (!controlWindow)
        return false;

    canvas.Create(0, 0, 100, 100, kCanvasClass);
    toolbar.Create(0, 0, 100, 100, kBarClass);
    pageBarLeft.Create(0, 0, 100, 100, kBarClass);
    pageBarRight.Create(0, 0, 100, 100, kBarClass);
    penPanel.Create(0, 0, 100, 100, kBarClass);
    eraserPanel.Create(0, 0, 100, 100, kBarClass);

    bars = {&toolbar, &pageBarLeft, &pageBarRight};
    panels = {&penPanel, &eraserPanel};

    toolbar.onClick = [this](int id) { OnToolbarButton(id); };
    pageBarLeft.onClick = [this](int id) { OnPageBarButton(id); };
    pageBarRight.onClick = [this](int id) { OnPageBarButton(id); };
    penPanel.onClick = [this](int id) { OnPenPanelItem(id); };
    eraserPanel.onCleared = [this] { OnEraserClear(); };
    canvas.onPointerDown = [this] { ClosePanels(); };

    trayIcon.reset(MakeTrayIcon(32));

    tray.onExit = [] { ::PostQuitMessage(0); };
    tray.onSettings = [this] { OpenSettings(); };
    tray.Add(controlWindow, WM_TRAY_CALLBACK, trayIcon.get());

    ::SetTimer(controlWindow, kDetectTimerId, kDetectPeriodMs, nullptr);

    // Reports are carried to this thread by a posted message and applied there.
    HWND target = controlWindow;
    poller.onReport = [target](int position, int count) {
        ::PostMessageW(target, WM_POSITION_REPORT, static_cast<WPARAM>(static_cast<UINT>(position)),
                       static_cast<LPARAM>(count));
    };
    poller.Start();

    updateThread = std::thread([target] { RunUpdateCheck(target); });

    forceShow = force;
    if (force)
        ShowOverlays();
    return true;
}

void App::Shutdown() {
    if (controlWindow)
        ::KillTimer(controlWindow, kDetectTimerId);
    poller.Stop();
    if (updateThread.joinable())
        updateThread.detach();
    tray.Remove();
    trayIcon.reset();
}

LRESULT App::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    switch (message) {
        case WM_TIMER:
            if (wParam == kDetectTimerId) {
                OnDetectTick();
                return 0;
            }
            if (wParam == kPanelCloseTimerId) {
                ::KillTimer(hwnd, kPanelCloseTimerId);
                ClosePanels();
                return 0;
            }
            break;
        case WM_TRAY_CALLBACK:
            if (lParam == WM_RBUTTONUP || lParam == WM_CONTEXTMENU) {
                POINT pt{};
                ::GetCursorPos(&pt);
                tray.ShowMenu(pt.x, pt.y);
            }
            return 0;
        case WM_OPEN_SETTINGS:
            OpenSettings();
            return 0;
        case WM_UPDATE_READY:
            if (!PendingUpdateText().empty())
                updaterGate.OnUpdateReady(showWindow != nullptr);
            return 0;
        case WM_POSITION_REPORT:
            OnPositionReport(static_cast<int>(static_cast<UINT>(wParam)), static_cast<int>(lParam));
            return 0;
        case WM_DESTROY:
            ::PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

void App::OnDetectTick() {
    auto show = FindSlideShowWindow();
    if (!show) {
        showWindow = nullptr;
        updaterGate.OnShowGone();
        if (overlaysVisible && !forceShow)
            HideOverlays();
        return;
    }
    if (show->window != showWindow) {
        showWindow = show->window;
        canvas.ClearAll();
        canvas.SetPage(1);
        pages.Reset();
        ShowPageOnBars(0, 0);
        ClosePanels();
        inkMode = InkMode::None;
        canvas.SetMode(InkMode::None);
        toolbar.SetMode(InkMode::None);
        RaiseOverlays();
        poller.enabled.store(true);
    }
    if (!overlaysVisible)
        ShowOverlays();
}

void App::ShowOverlays() {
    overlaysVisible = true;
    LayoutOverlays();
    canvas.Show(true);
    for (ButtonBar* bar : bars)
        bar->Show(true);
    RaiseOverlays();
}

void App::HideOverlays() {
    overlaysVisible = false;
    canvas.Show(false);
    for (ButtonBar* bar : bars)
        bar->Show(false);
    for (ButtonBar* panel : panels)
        panel->Show(false);
    UpdateCanvasRegion();
    poller.enabled.store(false);
}

void App::SetTool(InkMode mode) {
    ClosePanels();
    inkMode = mode;
    canvas.SetMode(mode);
    toolbar.SetMode(mode);
    RaiseOverlays();
}

void App::TurnPage(int delta) {
    if (!showWindow || !::IsWindow(showWindow)) {
        auto show = FindSlideShowWindow();
        if (!show)
            return;
        showWindow = show->window;
    }
    SendPageKey(showWindow, delta > 0, settings.keyMode);
    pages.Turn(delta, ::GetTickCount64());
    canvas.SetPage(pages.localPage);
    ShowPageOnBars(pages.DisplayedPage(), pages.slideCount);
    RaiseOverlays();
}

void App::OnToolbarButton(int id) {
    switch (id) {
        case 1:
            if (inkMode != InkMode::None)
                SetTool(InkMode::None);
            break;
        case 2:
            if (inkMode == InkMode::Pen) {
                TogglePanel(penPanel);
            } else {
                SetTool(InkMode::Pen);
            }
            break;
        case 3:
            if (inkMode == InkMode::Eraser) {
                TogglePanel(eraserPanel);
            } else {
                SetTool(InkMode::Eraser);
            }
            break;
        case 4:
            if (showWindow && ::IsWindow(showWindow))
                SendEscapeKey(showWindow, settings.keyMode);
            HideOverlays();
            break;
        default:
            break;
    }
}

void App::OnPageBarButton(int id) {
    if (id == 5) {
        TurnPage(-1);
    } else if (id == 6) {
        TurnPage(+1);
    } else if (id == 7) {
        wchar_t buffer[16];
        swprintf(buffer, 16, L"%d", pages.localPage > 1 ? pages.localPage : 1);
        if (!PromptPageNumber(kPagePrompt, buffer, 16))
            return;
        int n = LeadingNumber(buffer);
        if (n <= 0)
            return;
        pages.localPage = n;
        ShowPageOnBars(n, 0);
        canvas.SetPage(n);
    }
}

void App::OnPenPanelItem(int id) {
    if (id < 8)
        return;
    if (id <= 11) {
        settings.penRatio = PenWidths[id - 8].ratio;
    } else {
        const size_t index = static_cast<size_t>(id - 12);
        if (index >= PenPalette.size())
            return;
        settings.penColor = PenPalette[index].color;
    }
    SaveSettings(settings);
    penPanel.SyncSelection(settings);
}

void App::OnEraserClear() {
    canvas.ClearPage(-1);
    ::SetTimer(controlWindow, kPanelCloseTimerId, kPanelCloseDelayMs, nullptr);
}

void App::OnPositionReport(int position, int count) {
    if (!overlaysVisible)
        return;
    pages.Report(position, count, ::GetTickCount64());
    ShowPageOnBars(pages.DisplayedPage(), pages.slideCount);
    canvas.SetPage(pages.localPage);
}

void App::OpenSettings() {
    SettingsResult result = RunSettingsWindow(nullptr, settings);
    if (overlaysVisible) {
        LayoutOverlays();
        for (ButtonBar* bar : bars)
            bar->Show(true);
        RaiseOverlays();
    }
    if (result.themeChanged) {
        UniqueIcon icon(MakeTrayIcon(32));
        tray.SetIcon(icon.get());
        trayIcon = std::move(icon);  // the old image goes only after the swap
        penPanel.SyncSelection(settings);
        canvas.Redraw();
    }
}

void App::ShowPageOnBars(int page, int count) {
    pageBarLeft.SetPage(page, count);
    pageBarRight.SetPage(page, count);
}

void App::LayoutOverlays() {
    const std::vector<MonitorEntry> monitors = EnumMonitors();
    RECT target{0, 0, 0, 0};
    int targetDpi = 96;
    if (auto show = FindSlideShowWindow()) {
        target = show->rect;
        targetDpi = MonitorForRect(target, monitors).dpi;
    } else {
        MonitorEntry primary = PrimaryTarget(monitors);
        target = primary.rect;
        targetDpi = primary.dpi;
    }
    dpi = targetDpi;
    const int h = target.bottom - target.top;
    canvas.SetBounds(target.left, target.top, target.right - target.left, h);
    toolbar.Layout(h, dpi);
    pageBarLeft.Layout(h, dpi);
    pageBarRight.Layout(h, dpi);
    BarPlacement p = PlaceBars(target, Size{toolbar.width, toolbar.height},
                               Size{pageBarLeft.width, pageBarLeft.height},
                               Size{pageBarRight.width, pageBarRight.height});
    pageBarLeft.MoveTo(p.left.x, p.left.y);
    toolbar.MoveTo(p.toolbar.x, p.toolbar.y);
    pageBarRight.MoveTo(p.right.x, p.right.y);
}

void App::TogglePanel(ButtonBar& which) {
    if (which.visible) {
        ClosePanels();
        return;
    }
    ClosePanels();
    const bool pen = &which == &penPanel;
    if (pen) {
        penPanel.SyncSelection(settings);
    } else {
        eraserPanel.Reset();
    }
    which.SetBounds(0, 0, 100, 100);
    if (pen) {
        penPanel.Layout(canvas.height, dpi);
    } else {
        eraserPanel.Layout(canvas.height, dpi);
    }
    const RECT t = WindowRect(toolbar.hwnd);
    const RECT anchor = pen ? toolbar.penAnchor : toolbar.eraserAnchor;
    POINT at = PlacePanel(t, anchor, Size{which.width, which.height}, EnumMonitors());
    which.MoveTo(at.x, at.y);
    which.Show(true);
    which.BringToTop();
    UpdateCanvasRegion();
}

void App::ClosePanels() {
    for (ButtonBar* panel : panels) {
        if (panel)
            panel->Show(false);
    }
    UpdateCanvasRegion();
}

void App::RaiseOverlays() {
    canvas.BringToTop();
    for (ButtonBar* bar : bars)
        bar->BringToTop();
    for (ButtonBar* panel : panels) {
        if (panel->visible)
            panel->BringToTop();
    }
    UpdateCanvasRegion();
}

void App::UpdateCanvasRegion() {
    std::vector<RECT> holes;
    for (ButtonBar* bar : bars) {
        if (bar && bar->visible)
            holes.push_back(WindowRect(bar->hwnd));
    }
    for (ButtonBar* panel : panels) {
        if (panel && panel->visible)
            holes.push_back(WindowRect(panel->hwnd));
    }
    canvas.SetRegion(holes);
}

}  // namespace tpt

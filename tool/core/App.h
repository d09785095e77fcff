#pragma once
// The resident main program: one object that owns every window and all
// state, and the hidden control window through which the timer, the tray,
// a second instance, the update check and the updater reach it.

#include <windows.h>

#include <array>
#include <cstdint>
#include <thread>

#include "common/ProgramNames.h"
#include "common/Settings.h"
#include "common/WinHandles.h"
#include "tool/core/PageState.h"
#include "tool/core/TrayIcon.h"
#include "tool/ink/Canvas.h"
#include "tool/ink/InkMode.h"
#include "tool/overlay/EraserPanel.h"
#include "tool/overlay/PageBar.h"
#include "tool/overlay/PenPanel.h"
#include "tool/overlay/Toolbar.h"
#include "tool/show/PresentationPoller.h"
#include "tool/update/UpdateCheck.h"

namespace tpt {


constexpr UINT_PTR kDetectTimerId = 10;
constexpr UINT kDetectPeriodMs = 300;
constexpr UINT_PTR kPanelCloseTimerId = 99;
constexpr UINT kPanelCloseDelayMs = 420;

class App {
  public:
    explicit App(HINSTANCE instance);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    bool Start(bool force);
    // The first steps of the ordered shutdown: timer, poller, update thread,
    // tray icon and its image. Destroying the App does the rest.
    void Shutdown();

    void OnDetectTick();
    void ShowOverlays();
    void HideOverlays();
    void SetTool(InkMode mode);
    void TurnPage(int delta);
    void OnToolbarButton(int id);
    void OnPageBarButton(int id);
    void OnPenPanelItem(int id);
    void OnEraserClear();
    void OnPositionReport(int position, int count);
    void OpenSettings();

    void LayoutOverlays();
    void TogglePanel(ButtonBar& which);
    void ClosePanels();
    void RaiseOverlays();
    void UpdateCanvasRegion();

    LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    void AttachWindow(HWND hwnd) noexcept { controlWindow = hwnd; }
    void DetachWindow() noexcept { controlWindow = nullptr; }

    // Fields in the order of destruction the shutdown relies on (reverse).
    HINSTANCE instance;
    HWND controlWindow = nullptr;
    Settings settings;
    Canvas canvas;
    Toolbar toolbar;
    PageBar pageBarLeft;
    PageBar pageBarRight;
    PenPanel penPanel;
    EraserPanel eraserPanel;
    std::array<ButtonBar*, 3> bars{};
    std::array<ButtonBar*, 2> panels{};
    TrayIcon tray;
    UniqueIcon trayIcon;
    PresentationPoller poller;
    std::thread updateThread;
    UpdaterLaunchGate updaterGate;
    HWND showWindow = nullptr;
    bool overlaysVisible = false;
    bool forceShow = false;
    InkMode inkMode = InkMode::None;
    int32_t dpi = 96;
    PageState pages;

  private:
    void ShowPageOnBars(int page, int count);
};

}  // namespace tpt

/*
 * Runs the settings dialog as a modal popup: RunSettingsWindow creates the window, runs a message
 * loop until it is gone and reports what changed. WindowProc passes input to SettingsDialogState,
 * which holds the picks, requests repaints and closes the window. The window object lives on the
 * stack of RunSettingsWindow, so the window has to be destroyed before that function returns. The
 * fixed class name lets BringSettingsWindowToFront find a window that is already open.
 */
#include "tool/settings/SettingsWindow.h"

#include <dwmapi.h>
#include <windowsx.h>

#include "common/Autostart.h"
#include "common/DpiUnawareScope.h"
#include "common/ModalLoop.h"
#include "common/WindowThunk.h"
#include "tool/settings/SettingsDialogState.h"
#include "tool/settings/SettingsPainter.h"

namespace tpt {

const wchar_t kSettingsWindowClass[] = L"TamberPptToolSettings";
const wchar_t kSettingsWindowTitle[] = L"Tamber PPT tool 设置";

namespace {

// DWM attributes by number: older SDK headers lack some of the names.
constexpr DWORD kDwmUseImmersiveDarkMode = 20;
constexpr DWORD kDwmWindowCornerPreference = 33;
constexpr DWORD kDwmBorderColor = 34;
constexpr DWORD kDwmCornerRound = 2;
constexpr COLORREF kWindowBorder = RGB(0xCC, 0xCC, 0xD2);

// The Win32 side of one open settings window; the state does the rest.
class SettingsWindow {
  public:
    SettingsWindow(Settings& settings, bool autostartRegistered) noexcept
        : state(settings, autostartRegistered) {}

    void AttachWindow(HWND window) noexcept { state.hwnd = window; }
    // Clearing hwnd is what ends the loop in RunSettingsWindow, and it also turns later repaint or
    // close requests into no-ops.
    void DetachWindow() noexcept { state.hwnd = nullptr; }
    LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept;

    SettingsDialogState state;

  private:
    void OnCreate(HWND hwnd) noexcept;
    void OnPaint(HWND hwnd) noexcept;
    void OnButtonDown(HWND hwnd, int x, int y) noexcept;
};

void SettingsWindow::OnCreate(HWND hwnd) noexcept {
    state.titleFont = CreateUiFont(17);
    state.bodyFont = CreateUiFont(14);
    state.smallFont = CreateUiFont(12);
    // The DWM results are ignored on purpose: where the system does not know an attribute, the
    // window merely lacks that part of its look.
    const BOOL lightFrame = FALSE;
    ::DwmSetWindowAttribute(hwnd, kDwmUseImmersiveDarkMode, &lightFrame, sizeof(lightFrame));
    const DWORD corners = kDwmCornerRound;
    ::DwmSetWindowAttribute(hwnd, kDwmWindowCornerPreference, &corners, sizeof(corners));
    const COLORREF border = kWindowBorder;
    ::DwmSetWindowAttribute(hwnd, kDwmBorderColor, &border, sizeof(border));
    ::SetClassLongPtrW(hwnd, GCLP_HBRBACKGROUND, 0);
}

void SettingsWindow::OnPaint(HWND hwnd) noexcept {
    ScopedPaint paint(hwnd);
    RECT client{};
    ::GetClientRect(hwnd, &client);
    // The buffer receives the whole picture, but only this rectangle is copied to the screen.
    const RECT& dirty = paint.rect();
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    const bool painting =
        dirty.right > dirty.left && dirty.bottom > dirty.top && width > 0 && height > 0;
    if (painting && state.backBuffer.Ensure(paint.dc(), width, height)) {
        {
            // The inner block destroys the Graphics before BitBlt, so GDI+ has finished with the
            // memory DC when GDI reads from it.
            Gdiplus::Graphics graphics(state.backBuffer.dc());
            PaintSettings(graphics, state);
        }
        ::BitBlt(paint.dc(), dirty.left, dirty.top, dirty.right - dirty.left,
                 dirty.bottom - dirty.top, state.backBuffer.dc(), dirty.left, dirty.top, SRCCOPY);
        return;
    }
    // Without a buffer the same picture goes straight to the window, which may flicker but does
    // not leave it blank.
    Gdiplus::Graphics graphics(paint.dc());
    PaintSettings(graphics, state);
}

void SettingsWindow::OnButtonDown(HWND hwnd, int x, int y) noexcept {
    if (state.ButtonDown(x, y) != ItemNone)
        return;
    // An empty spot: let the system move the window as if the caption were held.
    POINT screen{x, y};
    ::ClientToScreen(hwnd, &screen);
    ::ReleaseCapture();
    ::SendMessageW(hwnd, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(screen.x, screen.y));
}

LRESULT SettingsWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    switch (message) {
        case WM_CREATE:
            OnCreate(hwnd);
            return 0;
        case WM_DESTROY:
            // The loop in RunSettingsWindow may be waiting for a message, and it has to test its
            // condition again once the window is gone.
            WakeLoopOfThisThread();
            state.titleFont.reset();
            state.bodyFont.reset();
            state.smallFont.reset();
            state.backBuffer.Release();
            return 0;
        case WM_PAINT:
            OnPaint(hwnd);
            return 0;
        case WM_SETCURSOR:
            // Returning TRUE keeps the default handler from putting the class's arrow back over
            // the hand. Outside the client area the system chooses the cursor.
            if (LOWORD(lParam) == HTCLIENT) {
                ::SetCursor(
                    ::LoadCursorW(nullptr, state.hotItem != ItemNone ? IDC_HAND : IDC_ARROW));
                return TRUE;
            }
            break;
        // For erasing, TRUE says it is done, which avoids a flash before the full repaint. For
        // WM_NCACTIVATE it accepts the change of activation without the default frame drawing.
        case WM_ERASEBKGND:
        case WM_NCACTIVATE:
            return TRUE;
        // Answering WM_NCCALCSIZE with 0 makes the client area as large as the window, so there is
        // no frame for WM_NCPAINT to draw.
        case WM_NCCALCSIZE:
        case WM_NCPAINT:
            return 0;
        case WM_NCHITTEST: {
            POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ::ScreenToClient(hwnd, &point);
            // Points in the band count as caption, so the system drags the window and they do not
            // arrive as WM_LBUTTONDOWN. The close button is exempt: (200, 20) drags, while (510,
            // 20) stays a client click.
            if (point.y > kTitleBandBottom)
                break;
            if (!::PtInRect(&kCloseRect, point))
                return HTCAPTION;
            break;
        }
        case WM_KEYDOWN:
            if (state.KeyDown(wParam))
                return 0;
            break;
        case WM_CLOSE:
            // Replaces the default DestroyWindow, which would leave the previewed theme colour in
            // force.
            state.CancelAndClose();
            return 0;
        case WM_MOUSEMOVE:
            if (!state.tracking) {
                TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, hwnd, 0};
                ::TrackMouseEvent(&track);
                state.tracking = true;
            }
            state.MouseMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            return 0;
        case WM_LBUTTONDOWN:
            OnButtonDown(hwnd, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            return 0;
        case WM_LBUTTONUP:
            state.ButtonUp(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            return 0;
        case WM_MOUSELEAVE:
            state.MouseLeave();
            return 0;
        default:
            break;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

void RegisterSettingsClassOnce(HINSTANCE instance) noexcept {
    static bool registered = false;
    if (registered)
        return;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = WindowThunk<SettingsWindow>;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kSettingsWindowClass;
    ::RegisterClassExW(&windowClass);
    registered = true;
}

}  // namespace

SettingsResult RunSettingsWindow(HWND owner, Settings& settings) {
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    RegisterSettingsClassOnce(instance);

    SettingsWindow window(settings, IsAutostartRegistered());
    // Painting takes its accent from the process-wide colour, so that must match the record before
    // the window first appears.
    SetThemeColor(settings.themeColor);

    HWND hwnd = nullptr;
    {
        // A fixed 96-DPI layout: the system scales it on a scaled display.
        DpiUnawareScope unaware;
        RECT work{};
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        // Centred in the work area, whose left and top are added because a taskbar may sit there.
        // For an area of 1920 x 1040 at the origin, x is (1920 - 540) / 2 = 690 and y is (1040 -
        // 420) / 2 = 310.
        const int x = work.left + (work.right - work.left - kSettingsWidth) / 2;
        const int y = work.top + (work.bottom - work.top - kSettingsHeight) / 2;
        // The last argument hands the window object to the window procedure. WM_CREATE arrives
        // during this call, so the object must be complete by now.
        hwnd = ::CreateWindowExW(WS_EX_TOPMOST, kSettingsWindowClass, kSettingsWindowTitle,
                                 WS_POPUP, x, y, kSettingsWidth, kSettingsHeight, owner, nullptr,
                                 instance, &window);
        if (!hwnd)
            return SettingsResult{};
        ::ShowWindow(hwnd, SW_SHOW);
        ::SetForegroundWindow(hwnd);
    }

    // The state forgets its window at WM_NCDESTROY, so this also ends when
    // someone else destroys the window.
    RunLoopWhileOpen([&window] { return window.state.hwnd != nullptr; });
    // Left on a quit request: the window must not outlive the state it points
    // to, and the previewed colour must not outlive the window.
    if (window.state.hwnd)
        window.state.CancelAndClose();
    // SaveAndClose is the one place that sets these flags, so a cancelled window reports false for
    // both.
    return SettingsResult{window.state.themeChanged, window.state.autostartChanged};
}

bool BringSettingsWindowToFront() {
    // The search covers top-level windows of other processes too, so a settings window opened by
    // another running instance is also found.
    const HWND open = ::FindWindowW(kSettingsWindowClass, nullptr);
    if (!open)
        return false;
    if (::IsIconic(open))
        ::ShowWindow(open, SW_RESTORE);
    ::SetForegroundWindow(open);
    return true;
}

}  // namespace tpt

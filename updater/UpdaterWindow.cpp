/*
 * Runs the updater's borderless window: it draws the title bar, version rows, progress bar and
 * buttons itself and turns mouse and keys into a decision or a close. A WM_UPDATER_REFRESH
 * invalidates the window, and the next WM_PAINT takes a status snapshot and draws it through a
 * back buffer. The hover code set by the mouse messages picks highlights and cursor. Closing goes
 * through CloseUpdater, which tells the worker first and then destroys the window, and WM_DESTROY
 * ends the message loop.
 */
#include "updater/UpdaterWindow.h"

#include <dwmapi.h>
#include <windowsx.h>

#include "common/Settings.h"
#include "common/WindowThunk.h"
#include "updater/UpdaterLayout.h"
#include "updater/UpdaterState.h"

namespace tpt {

const wchar_t kUpdaterWindowClass[] = L"TamberPptToolUpdater";
const wchar_t kUpdaterTitle[] = L"更新 Tamber PPT tool";

namespace {

// Colours are ARGB with alpha in the top byte: kHairline is black at 0x14 = 20 of 255, about 8
// percent, so it darkens whatever lies below it.
constexpr uint32_t kInk = 0xFF141418;
constexpr uint32_t kLabelInk = 0xFF42424A;
constexpr uint32_t kStatusInk = 0xFF5E5E68;
constexpr uint32_t kErrorInk = 0xFFB3261E;
constexpr uint32_t kHairline = 0x14000000;
constexpr uint32_t kButtonHover = 0xFFEDEDF2;
constexpr uint32_t kWhite = 0xFFFFFFFF;

enum TextAlign { AlignLeft = 0, AlignCenter = 1, AlignRight = 2 };

void DrawButtons(Gdiplus::Graphics& g, const UpdateStatus& status, int32_t hover,
                 const Gdiplus::Font* font) {
    // The primary button has two roles: here it means update, in every other phase close.
    // WM_LBUTTONUP makes the same distinction by phase, so the two must change together.
    if (status.phase == UpdatePhase::Asking) {
        FillRoundRect(g, kSkipButtonRect, 6, hover == HitSkip ? kButtonHover : kWhite, kHairline,
                      1);
        DrawTextInRect(g, L"不更新", font, kSkipButtonRect, kInk, AlignCenter);
        uint32_t theme = ThemeColor();
        FillRoundRect(g, kPrimaryButtonRect, 6,
                      hover == HitPrimary ? ScaleColor(theme, 0.92f) : theme, 0, 0);
        // The theme colour comes from the settings and may be light, so the label switches to dark
        // ink to stay readable.
        DrawTextInRect(g, L"更新", font, kPrimaryButtonRect, IsLightColor(theme) ? kInk : kWhite,
                       AlignCenter);
        return;
    }
    FillRoundRect(g, kPrimaryButtonRect, 6, hover == HitPrimary ? kButtonHover : kWhite, kHairline,
                  1);
    DrawTextInRect(g, L"关闭", font, kPrimaryButtonRect, kInk, AlignCenter);
}

}  // namespace

// Paints from back to front, each layer over the previous one, so the order of the calls matters.
// It needs no window handle: everything shown comes from the arguments and the theme colour.
void DrawUpdater(Gdiplus::Graphics& g, const UpdateStatus& status, int32_t hover,
                 const Gdiplus::Font* titleFont, const Gdiplus::Font* bodyFont,
                 const Gdiplus::Font* smallFont) {
    FillRoundRect(g, RECT{0, 0, kUpdaterWidth, kUpdaterHeight}, 0, 0xFFF3F3F6, 0, 0);
    FillRoundRect(g, RECT{0, 0, kUpdaterWidth, kTitleBarHeight}, 0, 0xFFFAFAFC, 0, 0);
    {
        Gdiplus::Pen separator(ArgbColor(0x12000000), 1.0f);
        g.DrawLine(&separator, 0.0f, 45.5f, static_cast<float>(kUpdaterWidth), 45.5f);
    }
    DrawTextInRect(g, kUpdaterTitle, titleFont, RECT{34, 4, 400, 46}, kInk, AlignLeft);
    if (hover == HitClose)
        FillRoundRect(g, kCloseBoxRect, 6, 0x22E81123, 0, 0);
    {
        Gdiplus::Pen cross(ArgbColor(kInk), 1.6f);
        cross.SetStartCap(Gdiplus::LineCapRound);
        cross.SetEndCap(Gdiplus::LineCapRound);
        g.DrawLine(&cross, 428.0f, 19.0f, 440.0f, 31.0f);
        g.DrawLine(&cross, 428.0f, 31.0f, 440.0f, 19.0f);
    }
    FillRoundRect(g, RECT{16, 56, 444, 196}, 10, kWhite, kHairline, 1);
    DrawTextInRect(g, L"当前版本", bodyFont, RECT{34, 68, 154, 92}, kLabelInk, AlignLeft);
    DrawTextInRect(g, InstalledVersionText(status), bodyFont, RECT{154, 68, 426, 92}, kInk,
                   AlignRight);
    DrawTextInRect(g, L"最新版本", bodyFont, RECT{34, 96, 154, 120}, kLabelInk, AlignLeft);
    // The latest version stands out in the theme colour unless it is already installed.
    DrawTextInRect(g, AvailableVersionText(status), bodyFont, RECT{154, 96, 426, 120},
                   status.phase == UpdatePhase::UpToDate ? kInk : ThemeColor(), AlignRight);
    FillRoundRect(g, kProgressTrackRect, 5, 0x1A000000, 0, 0);
    int fill = ProgressFillWidth(status);
    if (fill >= 1) {
        RECT bar = kProgressTrackRect;
        // The bar grows from the left edge of the track: a fill of 98 spans 34 to 132, and the
        // full 392 ends at 426, the track's right edge.
        bar.right = bar.left + fill;
        FillRoundRect(g, bar, 5, ThemeColor(), 0, 0);
    }
    DrawTextInRect(g, StatusLineText(status), smallFont, RECT{34, 156, 426, 180},
                   status.phase == UpdatePhase::Failed ? kErrorInk : kStatusInk, AlignLeft);
    DrawButtons(g, status, hover, bodyFont);
}

// The old bitmap goes back into the device context first, because GDI does not delete a bitmap
// that is still selected into one. With nothing allocated this does no harm, so the failure path
// in PaintUpdater can call it too.
void UpdaterWindow::ReleaseBackBuffer() noexcept {
    if (backDc && previousBitmap)
        ::SelectObject(backDc.get(), previousBitmap);
    previousBitmap = nullptr;
    backDc.reset();
    backBitmap.reset();
    backWidth = 0;
    backHeight = 0;
}

void UpdaterWindow::InvalidateHit(int32_t code) noexcept {
    if (code == HitNone)
        return;
    RECT r = HitInvalidateRect(code);
    ::InvalidateRect(window, &r, FALSE);
}

void UpdaterWindow::PaintUpdater() noexcept {
    ScopedPaint paint(window);
    RECT client{};
    ::GetClientRect(window, &client);
    int width = client.right - client.left;
    int height = client.bottom - client.top;
    // A window without area has nothing to show, and a bitmap of that size would be of no use.
    if (width <= 0 || height <= 0 || !paint.dc())
        return;
    try {
        // The buffer is kept between paints and rebuilt only when the client size changes.
        if (!backDc || backWidth != width || backHeight != height) {
            ReleaseBackBuffer();
            backDc.reset(::CreateCompatibleDC(paint.dc()));
            backBitmap.reset(::CreateCompatibleBitmap(paint.dc(), width, height));
            if (!backDc || !backBitmap) {
                // Drops whichever half was created and zeroes the sizes, so the next paint tries
                // again from the start.
                ReleaseBackBuffer();
                return;
            }
            previousBitmap = ::SelectObject(backDc.get(), backBitmap.get());
            backWidth = width;
            backHeight = height;
        }
        // One snapshot serves the whole picture, so its rows agree even if the worker changes the
        // status meanwhile.
        UpdateStatus status = SnapshotStatus();
        {
            // The inner block ends the Graphics object before the copy below, so GDI+ has finished
            // with the device context when BitBlt reads from it.
            Gdiplus::Graphics graphics(backDc.get());
            graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
            graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
            DrawUpdater(graphics, status, hover, titleFont.get(), bodyFont.get(), smallFont.get());
        }
        const RECT& r = paint.rect();
        // The full picture is in the buffer, but only the part that needs repainting goes to the
        // screen.
        if (r.right > r.left && r.bottom > r.top) {
            ::BitBlt(paint.dc(), r.left, r.top, r.right - r.left, r.bottom - r.top, backDc.get(),
                     r.left, r.top, SRCCOPY);
        }
    } catch (...) {
        // A failed allocation leaves this paint undrawn.
    }
}

LRESULT UpdaterWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    switch (message) {
        case WM_CREATE: {
            titleFont = CreateUiFont(16);
            bodyFont = CreateUiFont(14);
            smallFont = CreateUiFont(12);
            BOOL dark = FALSE;
            ::DwmSetWindowAttribute(hwnd, 20, &dark, sizeof(dark));
            DWORD corner = 2;
            ::DwmSetWindowAttribute(hwnd, 33, &corner, sizeof(corner));
            // A COLORREF holds blue in its high byte and red in its low one: this is red CC, green
            // CC, blue D2.
            COLORREF border = 0x00D2CCCC;
            ::DwmSetWindowAttribute(hwnd, 34, &border, sizeof(border));
            return 0;
        }
        // The fonts go here, while the GDI+ session in RunUpdaterWith is still open. The quit
        // message then ends its loop.
        case WM_DESTROY:
            titleFont.reset();
            bodyFont.reset();
            smallFont.reset();
            ReleaseBackBuffer();
            ::PostQuitMessage(0);
            return 0;
        case WM_PAINT:
            PaintUpdater();
            return 0;
        // For WM_ERASEBKGND, 1 claims the background is done, which avoids a flash before the
        // buffered copy. For WM_NCACTIVATE it accepts the change of activation without letting
        // Windows draw a standard caption.
        case WM_ERASEBKGND:
        case WM_NCACTIVATE:
            return 1;
        // Returning 0 for WM_NCCALCSIZE makes the client area the whole window, so client
        // coordinates match the layout rectangles; WM_NCPAINT then has no frame to draw.
        case WM_NCCALCSIZE:
        case WM_NCPAINT:
            return 0;
        case WM_NCHITTEST: {
            // The position comes in screen coordinates, which are negative on a monitor left of or
            // above the primary one; these macros keep the sign.
            POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ::ScreenToClient(hwnd, &p);
            // Windows moves the window by itself where HTCAPTION is reported. The close box is
            // left out, or its clicks would arrive as caption messages and never reach the
            // handlers below.
            if (p.y < kTitleBarHeight && !RectContains(kCloseBoxRect, p.x, p.y))
                return HTCAPTION;
            return ::DefWindowProcW(hwnd, message, wParam, lParam);
        }
        case WM_SETCURSOR:
            if (LOWORD(lParam) == HTCLIENT) {
                ::SetCursor(::LoadCursorW(nullptr, hover != HitNone ? IDC_HAND : IDC_ARROW));
                return 1;
            }
            return ::DefWindowProcW(hwnd, message, wParam, lParam);
        case WM_MOUSEMOVE: {
            // A leave request is good for one WM_MOUSELEAVE, so that message clears the flag and
            // the next move asks again. Without it the highlight would stay when the pointer
            // leaves the window.
            if (!trackingMouse) {
                TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, hwnd, 0};
                ::TrackMouseEvent(&track);
                trackingMouse = true;
            }
            int32_t code =
                HitAt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), SnapshotStatus().phase);
            if (code != hover) {
                int32_t old = hover;
                hover = code;
                // The old and the new place both need repainting: one loses its highlight, the
                // other gains it.
                InvalidateHit(old);
                InvalidateHit(code);
            }
            return 0;
        }
        case WM_LBUTTONDOWN: {
            int32_t code =
                HitAt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), SnapshotStatus().phase);
            // A press on a button only highlights it; the action waits for the release.
            if (code != HitNone) {
                hover = code;
                InvalidateHit(code);
            } else {
                // A press anywhere outside the buttons drags the window.
                ::ReleaseCapture();
                ::SendMessageW(hwnd, WM_NCLBUTTONDOWN, HTCAPTION, 0);
            }
            return 0;
        }
        case WM_LBUTTONUP: {
            // The phase is read once, so the hit test and the choice of action agree even if the
            // worker moves on in between.
            UpdatePhase phase = SnapshotStatus().phase;
            int32_t code = HitAt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), phase);
            if (code == HitSkip) {
                // Both answers only record the decision and leave the window open; what follows is
                // up to the worker.
                ChooseDecision(DecisionSkip);
            } else if (code == HitPrimary && phase == UpdatePhase::Asking) {
                ChooseDecision(DecisionUpdate);
            } else if (code == HitClose || code == HitPrimary) {
                CloseUpdater(hwnd);
            }
            return 0;
        }
        case WM_MOUSELEAVE: {
            int32_t old = hover;
            hover = HitNone;
            trackingMouse = false;
            InvalidateHit(old);
            return 0;
        }
        case WM_KEYDOWN:
            // Escape closes in every phase, while Return counts as an answer only when the
            // question is on screen.
            if (wParam == VK_ESCAPE) {
                CloseUpdater(hwnd);
                return 0;
            }
            if (wParam == VK_RETURN && SnapshotStatus().phase == UpdatePhase::Asking) {
                ChooseDecision(DecisionUpdate);
                return 0;
            }
            return ::DefWindowProcW(hwnd, message, wParam, lParam);
        case WM_CLOSE:
            // The default handling would destroy the window without setting closing or waking the
            // worker.
            CloseUpdater(hwnd);
            return 0;
        case WM_UPDATER_REFRESH:
            ::InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        default:
            return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

LRESULT CALLBACK UpdaterWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    return WindowThunk<UpdaterWindow>(hwnd, message, wParam, lParam);
}

void CloseUpdater(HWND window) noexcept {
    UpdaterShared& s = Shared();
    // The flag is set before the wake-up, so a worker that wakes finds it true. DestroyWindow
    // comes last; it runs WM_DESTROY before it returns and works only on the thread that created
    // the window.
    s.closing.exchange(true);
    {
        // Taken so a worker between its check of closing and its wait cannot miss the wake-up.
        std::lock_guard<std::mutex> lock(s.decisionLock);
    }
    s.decisionChanged.notify_all();
    ::DestroyWindow(window);
}

bool RegisterUpdaterClass(HINSTANCE instance) noexcept {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_DROPSHADOW;
    wc.lpfnWndProc = UpdaterWindowProc;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kUpdaterWindowClass;
    return ::RegisterClassExW(&wc) != 0;
}

HWND CreateUpdaterWindow(HINSTANCE instance, UpdaterWindow* record) noexcept {
    RECT work{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // Centred in the work area, which leaves out the taskbar: with 1920 by 1040 the corner lands
    // at (1920 - 460) / 2 = 730 and (1040 - 276) / 2 = 382.
    int x = work.left + (work.right - work.left - kUpdaterWidth) / 2;
    int y = work.top + (work.bottom - work.top - kUpdaterHeight) / 2;
    return ::CreateWindowExW(WS_EX_TOPMOST, kUpdaterWindowClass, kUpdaterTitle, WS_POPUP, x, y,
                             kUpdaterWidth, kUpdaterHeight, nullptr, nullptr, instance, record);
}

}  // namespace tpt

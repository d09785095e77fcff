/*
 * Keeps a layered window and the 32-bit bitmap that holds its pixels. Changes are gathered as a
 * dirty rectangle or a full-redraw flag; Render then has the derived class paint those areas into
 * the bitmap and hands the result to the system. The size and position fields are the wanted state
 * and may run ahead of the real window until the next move or push. The bitmap always has the size
 * in those fields, so a change of size drops it and the next Render makes a new one. A hidden
 * window paints nothing and keeps what is pending.
 */
#include "tool/layered/LayeredWindow.h"

#include <algorithm>
#include <set>

#include "common/Paint.h"
#include "common/WindowThunk.h"

namespace tpt {

namespace {

// Class names registered so far; lives until the process ends.
std::set<std::wstring>& RegisteredClasses() {
    // Made with new and not deleted, so it can still be used while other static objects are being
    // destroyed.
    static auto* classes = new std::set<std::wstring>();
    return *classes;
}

}  // namespace

// Must succeed for a class name before Create can use it. Calling it again with the same name is
// harmless and returns true.
bool RegisterOverlayClass(HINSTANCE instance, const wchar_t* className) {
    if (!className)
        return false;
    auto& classes = RegisteredClasses();
    if (classes.count(className))
        return true;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = &WindowThunk<LayeredWindow>;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = className;
    // A class that already exists counts as success, and its name is remembered like a new one.
    if (!::RegisterClassExW(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return false;
    classes.insert(className);
    return true;
}

LRESULT LayeredWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    // An overlay is placed and sized from the show's window and its monitor's
    // DPI by the layout; the rectangle the system suggests for a window that
    // met another DPI would scale it a second time.
    if (message == WM_DPICHANGED)
        return 0;
    // A click never activates an overlay: the show keeps the foreground (and
    // its keys). Wine's default processing activates a WS_EX_NOACTIVATE window
    // on a click, and its X11 driver then waits for a window manager each time
    // that window is hidden.
    if (message == WM_MOUSEACTIVATE)
        return MA_NOACTIVATE;
    // The last message of a window goes straight to the default processing, not to the derived
    // class. The try is needed because this function is noexcept: an exception leaving a handler
    // would end the process.
    if (message != WM_NCDESTROY) {
        try {
            LRESULT result = 0;
            if (HandleMessage(message, wParam, lParam, result))
                return result;
        } catch (...) {
            // A failing handler leaves the message to the default processing.
        }
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

LayeredWindow::~LayeredWindow() {
    // Released while the window still exists; the members themselves are destroyed only after this
    // body.
    ReleaseSurface();
    if (window_) {
        // Detach first: the derived part is already gone, so destruction-time
        // messages must not reach this object.
        ::SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
        window_.reset();
    }
}

void LayeredWindow::AttachWindow(HWND hwnd) noexcept {
    // Owned from its first message: a window the system destroys during
    // creation is released again by DetachWindow.
    window_.reset(hwnd);
}

void LayeredWindow::DetachWindow() noexcept {
    // The system destroyed the window: the handle is no longer ours to destroy.
    (void)window_.release();
    // A window made later starts without the transparent style. A flag left at true would make
    // SetClickThrough(true) return early and do nothing.
    clickThrough = false;
}

bool LayeredWindow::HandleMessage(UINT, WPARAM, LPARAM, LRESULT&) {
    return false;
}

bool LayeredWindow::Create(int px, int py, int w, int h, const wchar_t* className) {
    if (window_) {
        ::SetLastError(ERROR_ALREADY_EXISTS);
        return false;  // one window per object
    }
    // Set before the window is made, because the system sends messages during creation and a
    // handler may ask for the size.
    width_ = w;
    height_ = h;
    x_ = px;
    y_ = py;
    // Passes this as the creation parameter, which is how the first messages can be tied to this
    // object. The window starts hidden, as WS_VISIBLE is not given.
    HWND created = ::CreateWindowExW(
        WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST, className, L"",
        WS_POPUP, px, py, w, h, nullptr, nullptr, ::GetModuleHandleW(nullptr), this);
    if (!created)
        return false;
    OnCreated();
    return true;
}

void LayeredWindow::Show(bool show) {
    // Stored first, because Render below draws nothing while this is false.
    visible_ = show;
    if (!Hwnd())
        return;
    ::ShowWindow(Hwnd(), show ? SW_SHOWNOACTIVATE : SW_HIDE);
    if (show) {
        ::SetWindowPos(Hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        // Painted whole, since Render skipped whatever changed while the window was hidden.
        fullRedraw = true;
        Render();
    }
}

void LayeredWindow::BringToTop() {
    if (!Hwnd())
        return;
    ::SetWindowPos(Hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Passes the size as well as the position, so a size left waiting by Resize is applied here too.
void LayeredWindow::MoveTo(int px, int py) {
    x_ = px;
    y_ = py;
    if (!Hwnd())
        return;
    ::SetWindowPos(Hwnd(), HWND_TOPMOST, x_, y_, width_, height_, SWP_NOACTIVATE);
}

// Moves the window at once but does not paint: after a change of size the owner must still call
// Render. A plain move keeps the bitmap and needs no repaint.
void LayeredWindow::SetBounds(int px, int py, int w, int h) {
    bool resized = w != width_ || h != height_;
    x_ = px;
    y_ = py;
    if (resized) {
        width_ = w;
        height_ = h;
        ReleaseSurface();
    }
    if (Hwnd())
        ::SetWindowPos(Hwnd(), HWND_TOPMOST, x_, y_, width_, height_, SWP_NOACTIVATE);
    if (resized)
        fullRedraw = true;
}

void LayeredWindow::Resize(int w, int h) {
    if (w == width_ && h == height_)
        return;
    width_ = w;
    height_ = h;
    // The old bitmap must go together with the old size: row length and bounds checks are computed
    // from the width and height fields, and would run past a smaller bitmap.
    ReleaseSurface();
    fullRedraw = true;
}

// With WS_EX_TRANSPARENT on a layered window, mouse input goes to the windows below it. The other
// extended styles are read first and kept.
void LayeredWindow::SetClickThrough(bool on) {
    if (!Hwnd() || on == clickThrough)
        return;
    clickThrough = on;
    LONG_PTR style = ::GetWindowLongPtrW(Hwnd(), GWL_EXSTYLE);
    style = on ? (style | WS_EX_TRANSPARENT) : (style & ~static_cast<LONG_PTR>(WS_EX_TRANSPARENT));
    ::SetWindowLongPtrW(Hwnd(), GWL_EXSTYLE, style);
    ::SetWindowPos(Hwnd(), nullptr, 0, 0, 0, 0,
                   SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// Cuts holes for the given screen rectangles out of the window, so that clicks there reach what
// lies below. An empty list removes the region and makes the window whole again. The holes are
// fixed relative to the window, so it must be called again when the window or the rectangles move.
void LayeredWindow::SetRegion(const std::vector<RECT>& screenRects) {
    if (!Hwnd())
        return;
    if (screenRects.empty()) {
        ::SetWindowRgn(Hwnd(), nullptr, TRUE);
        return;
    }
    // Asks the system for the real rectangle, since the fields may already hold a size that is not
    // applied yet.
    RECT w{};
    if (!::GetWindowRect(Hwnd(), &w))
        return;
    UniqueRegion region(::CreateRectRgn(0, 0, w.right - w.left, w.bottom - w.top));
    if (!region)
        return;
    constexpr int kMargin = 4;  // keeps a click just beside a bar off the canvas
    for (const RECT& r : screenRects) {
        // Screen to window coordinates, grown by the margin: with the window at (100, 50), a
        // rectangle (300, 200)-(500, 240) gives the hole (196, 146)-(404, 194).
        UniqueRegion hole(::CreateRectRgn(r.left - w.left - kMargin, r.top - w.top - kMargin,
                                          r.right - w.left + kMargin, r.bottom - w.top + kMargin));
        // A region missing a hole would let the canvas swallow a bar's clicks:
        // keep the previous region instead.
        if (!hole || ::CombineRgn(region.get(), region.get(), hole.get(), RGN_DIFF) == ERROR)
            return;
    }
    if (::SetWindowRgn(Hwnd(), region.get(), TRUE)) {
        (void)region.release();  // the system owns it now
    }
}

// Only notes what must be repainted; nothing is drawn until Render. Null means the whole surface.
void LayeredWindow::Invalidate(const RECT* rect) {
    if (!rect) {
        fullRedraw = true;
        return;
    }
    RECT clipped{std::max(0L, static_cast<LONG>(rect->left)),
                 std::max(0L, static_cast<LONG>(rect->top)),
                 std::min(static_cast<LONG>(width_), rect->right),
                 std::min(static_cast<LONG>(height_), rect->bottom)};
    // A rectangle that is empty or wholly outside adds nothing, so it cannot cause a render.
    if (clipped.left >= clipped.right || clipped.top >= clipped.bottom)
        return;
    if (!dirty) {
        // The first rectangle is taken as it is; joined with the zero rectangle it would stretch
        // to the top left corner.
        dirtyRect = clipped;
    } else {
        // One bounding box is kept: (0, 0)-(10, 10) and (90, 90)-(100, 100) become the full 100 by
        // 100. RenderAreas takes separate rectangles to avoid that.
        dirtyRect.left = std::min(dirtyRect.left, clipped.left);
        dirtyRect.top = std::min(dirtyRect.top, clipped.top);
        dirtyRect.right = std::max(dirtyRect.right, clipped.right);
        dirtyRect.bottom = std::max(dirtyRect.bottom, clipped.bottom);
    }
    dirty = true;
}

void LayeredWindow::ReleaseSurface() noexcept {
    // The order matters: GDI does not delete a bitmap that is still selected into a device
    // context, so the selection is undone first. The pixel pointer belongs to the bitmap and is
    // cleared with it.
    surfaceSelection.reset();
    memoryDc.reset();
    dibSection.reset();
    screenDc.reset();
    dibBits = nullptr;
}

// Either builds the whole surface or leaves none: each failure releases what was made so far, and
// the next Render tries again.
bool LayeredWindow::CreateSurface() {
    ReleaseSurface();
    if (width_ <= 0 || height_ <= 0)
        return false;
    screenDc.emplace(nullptr);
    if (!*screenDc) {
        ReleaseSurface();
        return false;
    }
    memoryDc.reset(::CreateCompatibleDC(screenDc->get()));
    if (!memoryDc) {
        ReleaseSurface();
        return false;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width_;
    // The first row in memory is the top one, which the GDI+ bitmap and PixelAt rely on. At 32
    // bits a row is exactly width * 4 bytes, without padding.
    info.bmiHeader.biHeight = -height_;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    dibSection.reset(::CreateDIBSection(screenDc->get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!dibSection || !bits) {
        ReleaseSurface();
        return false;
    }
    dibBits = bits;
    surfaceSelection.emplace(memoryDc.get(), dibSection.get());
    fullRedraw = true;  // a new surface is always painted whole
    return true;
}

void LayeredWindow::Render() {
    RenderAreas({});
}

void LayeredWindow::RenderAreas(const std::vector<RECT>& extra) {
    if (!Hwnd() || !visible_)
        return;
    if (!(HasSurface() && width_ > 0 && height_ > 0) && !CreateSurface())
        return;
    std::vector<RECT> areas;
    // The full area already covers the dirty rectangle and the extra ones, so they are not painted
    // a second time.
    if (fullRedraw) {
        areas.push_back(RECT{0, 0, width_, height_});
    } else {
        if (dirty)
            areas.push_back(dirtyRect);
        const RECT window{0, 0, width_, height_};
        for (const RECT& r : extra) {
            RECT clipped{};
            if (::IntersectRect(&clipped, &r, &window))
                areas.push_back(clipped);
        }
    }
    if (areas.empty())
        return;
    // Cleared before painting, so that an Invalidate made from within Paint stays pending for the
    // next Render.
    fullRedraw = false;
    dirty = false;
    dirtyRect = RECT{0, 0, 0, 0};
    // With areas (0, 0)-(10, 10) and (200, 50)-(210, 60), only two 10 by 10 squares are painted,
    // but (0, 0)-(210, 60) is pushed.
    RECT pushed = areas.front();
    for (const RECT& r : areas)
        ::UnionRect(&pushed, &pushed, &r);
    PaintAndPush(areas, pushed);
}

void LayeredWindow::PaintAndPush(const std::vector<RECT>& areas, const RECT& pushed) {
    {
        // Wraps the surface's own pixels without a copy. The inner block ends both GDI+ objects
        // before the push, so the drawing is complete by then.
        Gdiplus::Bitmap bitmap(width_, height_, width_ * 4, PixelFormat32bppPARGB,
                               static_cast<BYTE*>(dibBits));
        Gdiplus::Graphics graphics(&bitmap);
        SetUpCanvasDrawing(graphics);
        for (const RECT& area : areas) {
            graphics.SetClip(
                Gdiplus::Rect(area.left, area.top, area.right - area.left, area.bottom - area.top),
                Gdiplus::CombineModeReplace);
            // The clear stays within the clip. Without it, translucent colours would build up over
            // the previous picture.
            if (!PaintFillsClip())
                graphics.Clear(ArgbColor(clearColor));
            Paint(graphics, area);
        }
    }
    lastRenderedArea = pushed;
    ++renderCount;
    PushToScreen(pushed);
}

void LayeredWindow::PushToScreen(const RECT& area) {
    WindowDc screen(nullptr);
    if (!screen)
        return;
    POINT destination{x_, y_};
    SIZE size{width_, height_};
    POINT source{0, 0};
    // Full constant alpha together with the alpha of each pixel; AC_SRC_ALPHA expects
    // premultiplied colours, hence the PARGB format used for painting.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    UPDATELAYEREDWINDOWINFO info{};
    info.cbSize = sizeof(info);
    info.hdcDst = screen.get();
    info.pptDst = &destination;
    info.psize = &size;
    info.hdcSrc = memoryDc.get();
    info.pptSrc = &source;
    info.crKey = 0;
    info.pblend = &blend;
    info.dwFlags = ULW_ALPHA;
    // Only this part of the pixels is updated, though position and size are given in full, so a
    // waiting Resize takes effect with the new picture.
    info.prcDirty = &area;
    ::UpdateLayeredWindowIndirect(Hwnd(), &info);
}

void LayeredWindow::Redraw() {
    Invalidate(nullptr);
    Render();
}

uint32_t LayeredWindow::PixelAt(int px, int py) const noexcept {
    if (!HasSurface() || px < 0 || py < 0 || px >= width_ || py >= height_)
        return 0;
    // Counts in whole pixels: at width 200, the pixel (5, 3) is at index 3 * 200 + 5 = 605.
    const auto* row = static_cast<const uint32_t*>(dibBits) + static_cast<size_t>(py) * width_;
    return row[px];
}

}  // namespace tpt

/*
 * Runs a topmost layered pop-up whose picture is painted into a 32-bit memory bitmap and then
 * handed to the system. The class must be registered before Create, and Show makes the window
 * visible. From then on Invalidate collects what changed, and Render builds the bitmap if needed,
 * has the derived class paint the changed area and pushes it. Messages find their object through
 * the window's user data, which is cleared whether the window or the object goes first. The bitmap
 * has to match width and height, so a resize drops it.
 */
#include "tool/overlay/LayeredWindow.h"

#include <algorithm>
#include <set>

namespace tpt {

namespace {

// Class names registered so far; lives until the process ends.
std::set<std::wstring>& RegisteredClasses() {
    // Never deleted, so the set stays usable even while other static objects are being destroyed.
    static auto* classes = new std::set<std::wstring>();
    return *classes;
}

}  // namespace

bool RegisterOverlayClass(HINSTANCE instance, const wchar_t* className) {
    if (!className)
        return false;
    auto& classes = RegisteredClasses();
    if (classes.count(className))
        return true;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = OverlayWindowProc;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = className;
    // A class that already exists under this name counts as success; it is then remembered like
    // one registered here.
    if (!::RegisterClassExW(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return false;
    classes.insert(className);
    return true;
}

LRESULT CALLBACK OverlayWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    auto* self = reinterpret_cast<LayeredWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Create passes its this pointer as the creation parameter, and here it is tied to the window.
    // Messages that arrive earlier find no object and get the default processing. The handle is
    // stored now because handlers can already run before CreateWindowExW returns.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        self = static_cast<LayeredWindow*>(create->lpCreateParams);
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        if (!self)
            return ::DefWindowProcW(hwnd, message, wParam, lParam);
        self->hwnd = hwnd;
    }
    if (!self)
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        // Nothing answers for this window once it is gone.
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->DetachWindow();
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    // An exception leaving this noexcept callback would end the process.
    try {
        LRESULT result = 0;
        if (self->HandleMessage(message, wParam, lParam, result))
            return result;
    } catch (...) {
        // A failing handler leaves the message to the default processing.
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

LayeredWindow::~LayeredWindow() {
    ReleaseSurface();
    if (window) {
        // Detach first: the derived part is already gone, so destruction-time
        // messages must not reach this object.
        ::SetWindowLongPtrW(window.get(), GWLP_USERDATA, 0);
        window.reset();
    }
    hwnd = nullptr;
}

// Runs when the window dies by other means than the destructor. Releasing without destroying
// avoids a second DestroyWindow on a dead handle, and with window empty Create can be used again.
void LayeredWindow::DetachWindow() noexcept {
    // The system destroyed the window: the handle is no longer ours to destroy.
    (void)window.release();
    hwnd = nullptr;
    clickThrough = false;
}

bool LayeredWindow::HandleMessage(UINT, WPARAM, LPARAM, LRESULT&) {
    return false;
}

bool LayeredWindow::Create(int px, int py, int w, int h, const wchar_t* className) {
    if (window)
        return false;  // one window per object
    width = w;
    height = h;
    x = px;
    y = py;
    // WS_EX_NOACTIVATE keeps a click from taking the focus from the window in front, and
    // WS_EX_TOOLWINDOW keeps the overlay off the taskbar. Without WS_VISIBLE the window starts
    // hidden.
    HWND created = ::CreateWindowExW(
        WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST, className, L"",
        WS_POPUP, px, py, w, h, nullptr, nullptr, ::GetModuleHandleW(nullptr), this);
    if (!created) {
        hwnd = nullptr;
        return false;
    }
    window.reset(created);
    hwnd = created;
    OnCreated();
    return true;
}

void LayeredWindow::Show(bool show) {
    visible = show;
    if (!hwnd)
        return;
    ::ShowWindow(hwnd, show ? SW_SHOWNOACTIVATE : SW_HIDE);
    if (show) {
        ::SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        // Render does nothing while hidden, so the pixels may be out of date; showing repaints
        // everything.
        fullRedraw = true;
        Render();
    }
}

void LayeredWindow::BringToTop() {
    if (!hwnd)
        return;
    ::SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Needs no repaint, since the pixels stay the same. x and y are kept because every later push
// sends them as the window position.
void LayeredWindow::MoveTo(int px, int py) {
    x = px;
    y = py;
    if (!hwnd)
        return;
    ::SetWindowPos(hwnd, HWND_TOPMOST, x, y, width, height, SWP_NOACTIVATE);
}

void LayeredWindow::SetBounds(int px, int py, int w, int h) {
    // Only a new size costs the surface; a plain move keeps the pixels. After a resize the new
    // picture appears with the next Render, which this method leaves to the caller.
    bool resized = w != width || h != height;
    x = px;
    y = py;
    if (resized) {
        width = w;
        height = h;
        ReleaseSurface();
    }
    if (hwnd)
        ::SetWindowPos(hwnd, HWND_TOPMOST, x, y, width, height, SWP_NOACTIVATE);
    if (resized)
        fullRedraw = true;
}

void LayeredWindow::SetClickThrough(bool on) {
    if (!hwnd || on == clickThrough)
        return;
    clickThrough = on;
    // On a layered window WS_EX_TRANSPARENT lets the mouse through to what lies below. The other
    // style bits are kept, and SWP_FRAMECHANGED makes the system apply the changed style.
    LONG_PTR style = ::GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
    style = on ? (style | WS_EX_TRANSPARENT) : (style & ~static_cast<LONG_PTR>(WS_EX_TRANSPARENT));
    ::SetWindowLongPtrW(hwnd, GWL_EXSTYLE, style);
    ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                   SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// Cuts holes into the window so that clicks there reach what lies beneath it. An empty list
// removes the region and makes the window whole again.
void LayeredWindow::SetRegion(const std::vector<RECT>& screenRects) {
    if (!hwnd)
        return;
    if (screenRects.empty()) {
        ::SetWindowRgn(hwnd, nullptr, TRUE);
        return;
    }
    RECT w{};
    if (!::GetWindowRect(hwnd, &w))
        return;
    UniqueRegion region(::CreateRectRgn(0, 0, w.right - w.left, w.bottom - w.top));
    if (!region)
        return;
    constexpr int kMargin = 4;  // keeps a click just beside a bar off the canvas
    for (const RECT& r : screenRects) {
        // Window regions count from the window's corner, not the screen's. With the window at
        // (100, 50), the rectangle {300, 250, 400, 290} becomes the hole {196, 196, 304, 244},
        // margin included.
        UniqueRegion hole(::CreateRectRgn(r.left - w.left - kMargin, r.top - w.top - kMargin,
                                          r.right - w.left + kMargin, r.bottom - w.top + kMargin));
        // A region missing a hole would let the canvas swallow a bar's clicks:
        // keep the previous region instead.
        if (!hole || ::CombineRgn(region.get(), region.get(), hole.get(), RGN_DIFF) == ERROR)
            return;
    }
    // Ownership passes only on success; after a failure the wrapper still deletes the region.
    if (::SetWindowRgn(hwnd, region.get(), TRUE)) {
        (void)region.release();  // the system owns it now
    }
}

// Only notes what needs painting; Render does the work. Null means the whole window. Other
// rectangles are clipped to it and merged into one bounding box: {10, 10, 20, 20} and {50, 5, 60,
// 15} become {10, 5, 60, 20}.
void LayeredWindow::Invalidate(const RECT* rect) {
    if (!rect) {
        fullRedraw = true;
        return;
    }
    RECT clipped{std::max(0L, static_cast<LONG>(rect->left)),
                 std::max(0L, static_cast<LONG>(rect->top)),
                 std::min(static_cast<LONG>(width), rect->right),
                 std::min(static_cast<LONG>(height), rect->bottom)};
    if (clipped.left >= clipped.right || clipped.top >= clipped.bottom)
        return;
    // While dirty is false dirtyRect holds no area, and merging with its zeros would stretch the
    // box to the top left corner.
    if (!dirty) {
        dirtyRect = clipped;
    } else {
        dirtyRect.left = std::min(dirtyRect.left, clipped.left);
        dirtyRect.top = std::min(dirtyRect.top, clipped.top);
        dirtyRect.right = std::max(dirtyRect.right, clipped.right);
        dirtyRect.bottom = std::max(dirtyRect.bottom, clipped.bottom);
    }
    dirty = true;
}

void LayeredWindow::ReleaseSurface() noexcept {
    // The order matters: GDI cannot delete a bitmap still selected into a device context, so the
    // selection is undone first. The pixel memory belongs to the bitmap, hence the pointer is
    // cleared as well.
    surfaceSelection.reset();
    memoryDc.reset();
    dibSection.reset();
    screenDc.reset();
    dibBits = nullptr;
}

// Either builds the full set of surface objects or leaves none: each failure after the first step
// releases what was made so far.
bool LayeredWindow::CreateSurface() {
    ReleaseSurface();
    if (width <= 0 || height <= 0)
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
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down rows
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
    if (!hwnd || !visible)
        return;
    if (!(HasSurface() && width > 0 && height > 0) && !CreateSurface())
        return;
    RECT area{};
    if (fullRedraw) {
        area = RECT{0, 0, width, height};
    } else if (dirty) {
        area = dirtyRect;
    } else {
        return;
    }
    // Cleared before painting, so an Invalidate made from within Paint is kept for the next
    // Render.
    fullRedraw = false;
    dirty = false;
    dirtyRect = RECT{0, 0, 0, 0};
    {
        // Wraps the bitmap's own memory without copying. Alpha is premultiplied, as the push with
        // AC_SRC_ALPHA expects, and a row is width * 4 bytes. The inner scope ends the GDI+
        // objects before GDI reads the pixels.
        Gdiplus::Bitmap bitmap(width, height, width * 4, PixelFormat32bppPARGB,
                               static_cast<BYTE*>(dibBits));
        Gdiplus::Graphics graphics(&bitmap);
        graphics.SetCompositingMode(Gdiplus::CompositingModeSourceOver);
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
        graphics.SetClip(
            Gdiplus::Rect(area.left, area.top, area.right - area.left, area.bottom - area.top),
            Gdiplus::CombineModeReplace);
        // Clear respects the clip, so pixels outside the area keep their earlier picture.
        graphics.Clear(ArgbColor(clearColor));
        Paint(graphics, area);
    }
    lastRenderedArea = area;
    ++renderCount;
    PushToScreen(area);
}

void LayeredWindow::PushToScreen(const RECT& area) {
    WindowDc screen(nullptr);
    if (!screen)
        return;
    // Position and size go along with every push, so the window also lands where x and y say. The
    // constant alpha of 255 leaves transparency to the pixels alone, and prcDirty limits the
    // update to the painted area.
    POINT destination{x, y};
    SIZE size{width, height};
    POINT source{0, 0};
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
    info.prcDirty = &area;
    ::UpdateLayeredWindowIndirect(hwnd, &info);
}

void LayeredWindow::Redraw() {
    Invalidate(nullptr);
    Render();
}

uint32_t LayeredWindow::PixelAt(int px, int py) const noexcept {
    if (!HasSurface() || px < 0 || py < 0 || px >= width || py >= height)
        return 0;
    // Rows of 32-bit pixels have no padding: at width 100 the point (3, 2) is element 203. The
    // value has premultiplied colour.
    const auto* row = static_cast<const uint32_t*>(dibBits) + static_cast<size_t>(py) * width;
    return row[px];
}

}  // namespace tpt

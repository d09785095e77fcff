#pragma once
// Base of every window laid over the slide show: a borderless, top-most,
// non-activating popup whose 32-bit premultiplied pixels are pushed with
// UpdateLayeredWindowIndirect. There is no WM_PAINT cycle: the owner asks
// for a Render after each change.

#include "common/Paint.h"
#include "common/WinHandles.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tpt {

bool RegisterOverlayClass(HINSTANCE instance, const wchar_t* className);

class LayeredWindow {
  public:
    LayeredWindow() = default;
    virtual ~LayeredWindow();
    LayeredWindow(const LayeredWindow&) = delete;
    LayeredWindow& operator=(const LayeredWindow&) = delete;

    // False when the window could not be made (or this object already has
    // one); GetLastError then tells why.
    bool Create(int x, int y, int w, int h, const wchar_t* className);
    void Show(bool show);
    void BringToTop();
    void MoveTo(int x, int y);
    void SetBounds(int x, int y, int w, int h);
    void SetClickThrough(bool on);
    void SetRegion(const std::vector<RECT>& screenRects);
    void Invalidate(const RECT* rect);
    void Render();
    // Renders the pending dirty area and each of areas on its own (cleared, then
    // painted with that clip), and pushes them in one update of their union: for
    // small changes scattered over a large window.
    void RenderAreas(const std::vector<RECT>& areas);
    void Redraw();
    void ReleaseSurface() noexcept;

    // Null before Create and once the window is destroyed.
    HWND Hwnd() const noexcept { return window_.get(); }
    int X() const noexcept { return x_; }
    int Y() const noexcept { return y_; }
    int Width() const noexcept { return width_; }
    int Height() const noexcept { return height_; }
    // Screen rectangle the window is placed at (kept while it is hidden).
    RECT ScreenRect() const noexcept { return RECT{x_, y_, x_ + width_, y_ + height_}; }
    bool IsVisible() const noexcept { return visible_; }

    // Read-only views of the surface, for owners and tests that check what
    // was actually drawn and pushed.
    bool HasSurface() const noexcept { return memoryDc && dibSection && dibBits; }
    // Premultiplied AARRGGBB of one surface pixel; 0 outside or without a surface.
    uint32_t PixelAt(int px, int py) const noexcept;
    // Area painted and pushed by the most recent Render that drew anything.
    RECT LastRenderedArea() const noexcept { return lastRenderedArea; }
    // Number of Renders that painted something.
    int RenderCount() const noexcept { return renderCount; }

    // The window-procedure thunk's contract.
    LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    void AttachWindow(HWND hwnd) noexcept;
    void DetachWindow() noexcept;

  protected:
    virtual void Paint(Gdiplus::Graphics& graphics, const RECT& clip) = 0;
    // True when handled; result is then returned from the window procedure.
    virtual bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    virtual void OnCreated() {}
    // True when Paint sets every pixel of the clip itself, so that the clear before
    // it can go.
    virtual bool PaintFillsClip() const noexcept { return false; }
    // A new size for the next MoveTo or Render, which apply it; the window
    // itself stays where it is until then.
    void Resize(int w, int h);

    uint32_t clearColor = 0;

    // Surface and pending-repaint state.
    UniqueMemoryDc memoryDc;
    UniqueBitmap dibSection;
    void* dibBits = nullptr;
    std::optional<WindowDc> screenDc;
    std::optional<ScopedSelect> surfaceSelection;  // dibSection selected into memoryDc
    bool clickThrough = false;
    bool fullRedraw = false;
    bool dirty = false;
    RECT dirtyRect{0, 0, 0, 0};
    void PaintAndPush(const std::vector<RECT>& areas, const RECT& pushed);

    RECT lastRenderedArea{0, 0, 0, 0};
    int renderCount = 0;

  private:
    bool CreateSurface();
    void PushToScreen(const RECT& area);

    UniqueWindow window_;
    int width_ = 0;
    int height_ = 0;
    int x_ = 0;
    int y_ = 0;
    bool visible_ = false;
};

}  // namespace tpt

#pragma once
// The updater's one window: borderless, top-most, 460 x 276, drawn with GDI+
// into a back buffer from snapshots of the shared status. It has no child
// controls; its buttons are hit areas.

#include "common/Paint.h"
#include "common/WinHandles.h"

#include <cstdint>
#include <memory>

#include "updater/UpdaterState.h"

namespace tpt {

extern const wchar_t kUpdaterWindowClass[];  // TamberPptToolUpdater
extern const wchar_t kUpdaterTitle[];        // 更新 Tamber PPT tool

class UpdaterWindow {
  public:
    HWND window = nullptr;
    std::unique_ptr<Gdiplus::Font> titleFont;
    std::unique_ptr<Gdiplus::Font> bodyFont;
    std::unique_ptr<Gdiplus::Font> smallFont;
    int32_t hover = 0;
    bool trackingMouse = false;
    UniqueMemoryDc backDc;
    UniqueBitmap backBitmap;
    HGDIOBJ previousBitmap = nullptr;  // the DC's own bitmap, not ours to delete
    int32_t backWidth = 0;
    int32_t backHeight = 0;

    LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    void AttachWindow(HWND hwnd) noexcept { window = hwnd; }
    void DetachWindow() noexcept { window = nullptr; }

  private:
    void PaintUpdater() noexcept;
    void ReleaseBackBuffer() noexcept;
    void InvalidateHit(int32_t code) noexcept;
};

LRESULT CALLBACK UpdaterWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept;

// Sets closing, wakes a worker waiting for the decision and destroys the window.
void CloseUpdater(HWND window) noexcept;

bool RegisterUpdaterClass(HINSTANCE instance) noexcept;
// Created hidden and centred on the work area; record must outlive the window.
HWND CreateUpdaterWindow(HINSTANCE instance, UpdaterWindow* record) noexcept;

// Paints the whole window content for the given snapshot; what PaintUpdater
// draws into its back buffer.
void DrawUpdater(Gdiplus::Graphics& graphics, const UpdateStatus& status, int32_t hover,
                 const Gdiplus::Font* titleFont, const Gdiplus::Font* bodyFont,
                 const Gdiplus::Font* smallFont);

}  // namespace tpt

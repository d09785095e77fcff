#pragma once
// Recognising a running slide show from the outside: a visible, borderless
// top-level window of PowerPoint or WPS Presentation that covers one whole
// monitor. Also the monitor list with DPI that the overlay placement uses.

#include <windows.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tpt {

struct MonitorEntry {
    RECT rect{0, 0, 0, 0};  // rcMonitor, virtual-screen pixels
    int dpi = 96;           // effective horizontal DPI
    bool primary = false;
};

struct SlideShowWindow {
    HWND window = nullptr;
    RECT rect{0, 0, 0, 0};  // window rectangle at detection time
};

// Monitors in EnumDisplayMonitors order.
std::vector<MonitorEntry> EnumMonitors();

// First top-level window (Z-order) that is a slide show. The window's own
// properties (visible, rectangle of a monitor, no caption or border) are tested
// before its process is looked up. First forgets the cached names of processes
// that have ended. User-interface thread only.
std::optional<SlideShowWindow> FindSlideShowWindow();

// Lower-case image file name of a process, empty when it cannot be queried.
// Cached while the process runs (its handle held, so that its id cannot pass to
// another process meanwhile).
std::wstring ProcessImageName(DWORD processId);

// The same read afresh, without the cache: for any thread.
std::wstring ReadProcessImageName(DWORD processId);

// Whether the name of the process is in the cache; for tests and diagnostics.
bool IsProcessNameCached(DWORD processId);

// --- The matching rule, free of window handles ---

// Exactly one of "powerpnt.exe", "wpp.exe", "wppview.exe", "wps.exe".
bool IsPresentationImageName(std::wstring_view lowerCaseName) noexcept;

// File name after the last backslash (the whole path without one), lower-cased.
std::wstring ImageNameFromPath(std::wstring_view fullPath);

// Left, top, width and height each within 2 pixels.
bool RectMatchesMonitor(const RECT& window, const RECT& monitor) noexcept;

// Index of the first monitor the window rectangle matches, in list order.
std::optional<size_t> MatchingMonitor(const RECT& window, std::span<const RECT> monitors) noexcept;

// Neither WS_BORDER nor WS_DLGFRAME (no bit of WS_CAPTION).
bool IsBorderlessStyle(LONG_PTR style) noexcept;

// Geometry and style part of the test: a non-empty rectangle that matches a
// monitor, and a borderless style.
bool IsSlideShowGeometry(const RECT& window, LONG_PTR style,
                         std::span<const RECT> monitors) noexcept;

// --- DPI source ---

using GetDpiForMonitorFunction = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);

// GetDpiForMonitor of an already-loaded shcore.dll (never loads it); looked up
// once per process. Null when shcore is not loaded or lacks the function.
GetDpiForMonitorFunction LoadedGetDpiForMonitor() noexcept;

// Effective DPI from getDpi when given and successful, else LOGPIXELSX of the
// screen device context.
int MonitorDpi(HMONITOR monitor, GetDpiForMonitorFunction getDpi) noexcept;

}  // namespace tpt

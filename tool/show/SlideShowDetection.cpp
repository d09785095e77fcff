#include "tool/show/SlideShowDetection.h"

#include "common/WinHandles.h"

#include <array>
#include <cstdlib>
#include <cwctype>
#include <map>

namespace tpt {
namespace {

constexpr std::array<std::wstring_view, 4> kPresentationImages = {L"powerpnt.exe", L"wpp.exe",
                                                                  L"wppview.exe", L"wps.exe"};
constexpr int kMonitorTolerance = 2;
constexpr int kEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI

// Process id -> lower-case image name; user-interface thread only.
std::map<DWORD, std::wstring>& ProcessNameCache() {
    static std::map<DWORD, std::wstring> cache;
    return cache;
}

BOOL CALLBACK CollectMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) noexcept {
    auto* monitors = reinterpret_cast<std::vector<MonitorEntry>*>(data);
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (!::GetMonitorInfoW(monitor, &info))
        return TRUE;
    MonitorEntry entry;
    entry.rect = info.rcMonitor;
    entry.primary = (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
    entry.dpi = MonitorDpi(monitor, LoadedGetDpiForMonitor());
    try {
        monitors->push_back(entry);
    } catch (...) {
        return FALSE;
    }
    return TRUE;
}

struct ShowSearch {
    std::vector<RECT> monitors;
    std::optional<SlideShowWindow> found;
};

BOOL CALLBACK TestWindow(HWND window, LPARAM data) noexcept {
    auto* search = reinterpret_cast<ShowSearch*>(data);
    // Cheap tests first: visibility and the cached process name.
    if (!::IsWindowVisible(window))
        return TRUE;
    DWORD processId = 0;
    ::GetWindowThreadProcessId(window, &processId);
    try {
        if (!IsPresentationImageName(ProcessImageName(processId)))
            return TRUE;
    } catch (...) {
        return TRUE;
    }
    RECT rect{};
    if (!::GetWindowRect(window, &rect))
        return TRUE;
    if (!MatchingMonitor(rect, search->monitors))
        return TRUE;
    if (!IsBorderlessStyle(::GetWindowLongPtrW(window, GWL_STYLE)))
        return TRUE;
    search->found = SlideShowWindow{window, rect};
    return FALSE;
}

}  // namespace

bool IsPresentationImageName(std::wstring_view lowerCaseName) noexcept {
    for (auto name : kPresentationImages) {
        if (lowerCaseName == name)
            return true;
    }
    return false;
}

std::wstring ImageNameFromPath(std::wstring_view fullPath) {
    size_t slash = fullPath.rfind(L'\\');
    std::wstring name(slash == std::wstring_view::npos ? fullPath : fullPath.substr(slash + 1));
    for (auto& c : name)
        c = static_cast<wchar_t>(std::towlower(c));
    return name;
}

bool RectMatchesMonitor(const RECT& window, const RECT& monitor) noexcept {
    auto within = [](long a, long b) { return std::labs(a - b) <= kMonitorTolerance; };
    return within(monitor.left, window.left) && within(monitor.top, window.top) &&
           within(monitor.right - monitor.left, window.right - window.left) &&
           within(monitor.bottom - monitor.top, window.bottom - window.top);
}

std::optional<size_t> MatchingMonitor(const RECT& window, std::span<const RECT> monitors) noexcept {
    if (window.right - window.left <= 0 || window.bottom - window.top <= 0)
        return std::nullopt;
    for (size_t i = 0; i < monitors.size(); ++i) {
        if (RectMatchesMonitor(window, monitors[i]))
            return i;
    }
    return std::nullopt;
}

bool IsBorderlessStyle(LONG_PTR style) noexcept {
    return (style & (WS_BORDER | WS_DLGFRAME)) == 0;
}

bool IsSlideShowGeometry(const RECT& window, LONG_PTR style,
                         std::span<const RECT> monitors) noexcept {
    return MatchingMonitor(window, monitors).has_value() && IsBorderlessStyle(style);
}

GetDpiForMonitorFunction LoadedGetDpiForMonitor() noexcept {
    // Only when the process has shcore already; the program never loads it.
    static const GetDpiForMonitorFunction function = []() -> GetDpiForMonitorFunction {
        HMODULE shcore = ::GetModuleHandleW(L"shcore.dll");
        if (!shcore)
            return nullptr;
        FARPROC address = ::GetProcAddress(shcore, "GetDpiForMonitor");
        return reinterpret_cast<GetDpiForMonitorFunction>(reinterpret_cast<void (*)()>(address));
    }();
    return function;
}

int MonitorDpi(HMONITOR monitor, GetDpiForMonitorFunction getDpi) noexcept {
    if (getDpi) {
        UINT x = 96, y = 96;
        if (SUCCEEDED(getDpi(monitor, kEffectiveDpi, &x, &y)))
            return static_cast<int>(x);
    }
    WindowDc screen(nullptr);
    int dpi = screen ? ::GetDeviceCaps(screen.get(), LOGPIXELSX) : 0;
    return dpi > 0 ? dpi : 96;
}

std::vector<MonitorEntry> EnumMonitors() {
    std::vector<MonitorEntry> monitors;
    ::EnumDisplayMonitors(nullptr, nullptr, CollectMonitor, reinterpret_cast<LPARAM>(&monitors));
    return monitors;
}

std::optional<SlideShowWindow> FindSlideShowWindow() {
    ShowSearch search;
    for (const auto& monitor : EnumMonitors())
        search.monitors.push_back(monitor.rect);
    ::EnumWindows(TestWindow, reinterpret_cast<LPARAM>(&search));
    if (!search.found)
        ProcessNameCache().clear();
    return search.found;
}

std::wstring ProcessImageName(DWORD processId) {
    auto& cache = ProcessNameCache();
    if (auto it = cache.find(processId); it != cache.end())
        return it->second;
    std::wstring name;
    UniqueHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (process) {
        wchar_t path[MAX_PATH];
        DWORD size = MAX_PATH;
        if (::QueryFullProcessImageNameW(process.get(), 0, path, &size)) {
            name = ImageNameFromPath(std::wstring_view(path, size));
        }
    }
    // Also an empty name: such a process is not opened again while cached.
    cache.emplace(processId, name);
    return name;
}

}  // namespace tpt

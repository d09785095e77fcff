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

// A process whose name is known. Its handle stays open while the entry lives: the
// system does not give the id to another process as long as a handle refers to this
// one, so an id in the cache always means the process the name was read from.
struct KnownProcess {
    UniqueHandle process;
    std::wstring name;
};

// Process id -> the process and its lower-case image name; user-interface thread only.
std::map<DWORD, KnownProcess>& ProcessNameCache() {
    static std::map<DWORD, KnownProcess> cache;
    return cache;
}

bool HasEnded(HANDLE process) noexcept {
    return ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
}

// Entries of processes that have ended go, and their handles with them.
void ForgetEndedProcesses() noexcept {
    auto& cache = ProcessNameCache();
    for (auto it = cache.begin(); it != cache.end();) {
        if (HasEnded(it->second.process.get()))
            it = cache.erase(it);
        else
            ++it;
    }
}

std::wstring QueryImageName(HANDLE process) {
    wchar_t path[MAX_PATH];
    DWORD size = MAX_PATH;
    if (!::QueryFullProcessImageNameW(process, 0, path, &size))
        return {};
    return ImageNameFromPath(std::wstring_view(path, size));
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
    // The tests are all required, so their order does not change which window passes.
    // Those that ask this window only come first; another process is looked up only
    // for a visible, full-monitor, borderless window, which few are.
    if (!::IsWindowVisible(window))
        return TRUE;
    RECT rect{};
    if (!::GetWindowRect(window, &rect))
        return TRUE;
    if (!MatchingMonitor(rect, search->monitors))
        return TRUE;
    if (!IsBorderlessStyle(::GetWindowLongPtrW(window, GWL_STYLE)))
        return TRUE;
    DWORD processId = 0;
    ::GetWindowThreadProcessId(window, &processId);
    try {
        if (!IsPresentationImageName(ProcessImageName(processId)))
            return TRUE;
    } catch (...) {
        return TRUE;
    }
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
    ForgetEndedProcesses();
    ShowSearch search;
    for (const auto& monitor : EnumMonitors())
        search.monitors.push_back(monitor.rect);
    ::EnumWindows(TestWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring ProcessImageName(DWORD processId) {
    auto& cache = ProcessNameCache();
    if (auto it = cache.find(processId); it != cache.end()) {
        if (!HasEnded(it->second.process.get()))
            return it->second.name;
        cache.erase(it);
    }
    UniqueHandle process(
        ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, processId));
    if (!process) {
        // Without the right to wait for it the process could end unnoticed and its id
        // pass to another one: its name is read, not kept.
        return ReadProcessImageName(processId);
    }
    std::wstring name = QueryImageName(process.get());
    // Also an empty name: such a process is not queried again while it runs.
    cache.emplace(processId, KnownProcess{std::move(process), name});
    return name;
}

std::wstring ReadProcessImageName(DWORD processId) {
    UniqueHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    return process ? QueryImageName(process.get()) : std::wstring();
}

bool IsProcessNameCached(DWORD processId) {
    return ProcessNameCache().count(processId) != 0;
}

}  // namespace tpt

#include "ToolHarness.h"

#include <algorithm>
#include <cstdio>
#include <thread>

#include "common/WinHandles.h"
#include "support/Screenshot.h"
#include "support/TestPaths.h"
#include "support/TestWindows.h"
#include "support/Wait.h"

namespace tpt::test {

using namespace std::chrono_literals;

std::wstring ToolExePath() {
    return BuildPath(L"tool\\core\\TamberPptTool.exe");
}

std::wstring FreshAppData(const wchar_t* name) {
    return MakeScratchFolder(name);
}

ToolRun::~ToolRun() {
    if (process_.Running()) {
        CloseByControlWindow(10s);
        if (process_.Running())
            process_.Terminate();
    }
}

std::unique_ptr<ToolRun> ToolRun::Start(const std::vector<std::wstring>& args,
                                        std::wstring appData) {
    std::unique_ptr<ToolRun> run(new ToolRun());
    run->appData_ = appData.empty() ? FreshAppData(L"tpt-e2e-appdata") : appData;
    LaunchOptions options;
    options.arguments = args;
    options.environment[L"APPDATA"] = run->appData_;
    auto process = TestProcess::Launch(ToolExePath(), options);
    if (!process)
        return nullptr;
    run->process_ = std::move(*process);
    return run;
}

std::optional<std::wstring> ToolRun::Ini(const wchar_t* section, const wchar_t* key) const {
    wchar_t buffer[256] = {};
    const wchar_t* missing = L"\x1F<absent>";
    ::GetPrivateProfileStringW(section, key, missing, buffer, 256, ConfigIni().c_str());
    if (wcscmp(buffer, missing) == 0)
        return std::nullopt;
    return std::wstring(buffer);
}

HWND ToolRun::ControlWindow(std::chrono::milliseconds timeout) {
    if (!control_ || !::IsWindow(control_)) {
        control_ = WaitForTopLevelWindow(kControlClass, Id(), timeout, false);
    }
    return control_;
}

HWND ToolRun::Canvas() const {
    return FindTopLevelWindow(kCanvasClass, Id(), false);
}

std::vector<HWND> WindowsOf(DWORD processId, const wchar_t* className, bool visibleOnly) {
    struct Search {
        DWORD pid;
        const wchar_t* cls;
        bool visibleOnly;
        std::vector<HWND> found;
    } search{processId, className, visibleOnly, {}};
    ::EnumWindows(
        [](HWND hwnd, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            DWORD pid = 0;
            ::GetWindowThreadProcessId(hwnd, &pid);
            if (pid != s->pid)
                return TRUE;
            if (s->visibleOnly && !::IsWindowVisible(hwnd))
                return TRUE;
            if (WindowClass(hwnd) == s->cls)
                s->found.push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

RECT WindowRectOf(HWND hwnd) {
    RECT r{0, 0, 0, 0};
    ::GetWindowRect(hwnd, &r);
    return r;
}

bool IsTopMost(HWND hwnd) {
    return (::GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

std::vector<HWND> ToolRun::VisibleBars() const {
    std::vector<HWND> bars = WindowsOf(Id(), kBarClass, true);
    std::sort(bars.begin(), bars.end(),
              [](HWND a, HWND b) { return WindowRectOf(a).left < WindowRectOf(b).left; });
    return bars;
}

bool ToolRun::CanvasVisible() const {
    HWND canvas = Canvas();
    return canvas && ::IsWindowVisible(canvas);
}

bool ToolRun::WaitForOverlays(bool visible, std::chrono::milliseconds timeout) const {
    return WaitUntil(
        [&] { return CanvasVisible() == visible && (VisibleBars().size() >= 3) == visible; },
        timeout);
}

bool ToolRun::WaitForIdle(std::chrono::milliseconds timeout) {
    HWND control = ControlWindow(2s);
    DWORD_PTR result = 0;
    return control && ::SendMessageTimeoutW(control, WM_NULL, 0, 0, SMTO_NORMAL,
                                            static_cast<UINT>(timeout.count()), &result) != 0;
}

bool ToolRun::CloseByControlWindow(std::chrono::milliseconds timeout) {
    HWND control = ControlWindow(2s);
    if (!control)
        return false;
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(control, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, 3000, &result);
    if (!process_.WaitForExit(timeout))
        return false;
    auto code = process_.ExitCode();
    return code && *code == 0;
}

namespace {
const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
}

std::optional<std::wstring> RunValue() {
    UniqueRegKey key;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_QUERY_VALUE, key.put()) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    wchar_t data[1024] = {};
    DWORD size = sizeof(data) - sizeof(wchar_t);
    DWORD type = 0;
    if (::RegQueryValueExW(key.get(), L"TamberPptTool", nullptr, &type,
                           reinterpret_cast<BYTE*>(data), &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::wstring(data);
}

void DeleteRunValue() {
    UniqueRegKey key;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, key.put()) == ERROR_SUCCESS) {
        ::RegDeleteValueW(key.get(), L"TamberPptTool");
    }
}

namespace {

INPUT MouseInput(int x, int y, DWORD flags) {
    // Absolute coordinates are normalised to 0..65535 over the primary screen.
    const int cx = ::GetSystemMetrics(SM_CXSCREEN);
    const int cy = ::GetSystemMetrics(SM_CYSCREEN);
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dx = static_cast<LONG>((x * 65535LL + cx / 2) / (cx - 1));
    in.mi.dy = static_cast<LONG>((y * 65535LL + cy / 2) / (cy - 1));
    in.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE;
    return in;
}

void Send(const INPUT& in) {
    INPUT copy = in;
    ::SendInput(1, &copy, sizeof(INPUT));
}

}  // namespace

void ToolRun::Click(int x, int y) {
    WaitForIdle();
    Send(MouseInput(x, y, MOUSEEVENTF_MOVE));
    WaitForIdle();
    Send(MouseInput(x, y, MOUSEEVENTF_LEFTDOWN));
    WaitForIdle();
    Send(MouseInput(x, y, MOUSEEVENTF_LEFTUP));
}

bool ToolRun::ClickUntil(POINT at, const std::function<bool()>& effect,
                         std::chrono::milliseconds waitEach) {
    for (int attempt = 1; attempt <= 3; ++attempt) {
        Click(at.x, at.y);
        if (WaitUntil(effect, waitEach)) {
            if (attempt > 1)
                std::printf("  (the click at %ld,%ld took %d tries)\n", at.x, at.y, attempt);
            return true;
        }
    }
    return false;
}

void MoveMouseTo(int x, int y) {
    Send(MouseInput(x, y, MOUSEEVENTF_MOVE));
}

double CoveredFraction(const std::vector<POINT>& path, uint32_t color) {
    ScreenImage screen = CaptureScreen();
    int hits = 0, total = 0;
    for (size_t i = 5; i + 5 < path.size(); i += 3) {
        ++total;
        if (ColorDistance(screen.At(path[i].x, path[i].y), color) <= 24)
            ++hits;
    }
    return total ? static_cast<double>(hits) / total : 0.0;
}

void ClickAt(int x, int y) {
    Send(MouseInput(x, y, MOUSEEVENTF_MOVE));
    std::this_thread::sleep_for(60ms);  // pacing of real input, not a wait for state
    Send(MouseInput(x, y, MOUSEEVENTF_LEFTDOWN));
    std::this_thread::sleep_for(60ms);
    Send(MouseInput(x, y, MOUSEEVENTF_LEFTUP));
}

void DragThrough(const std::vector<POINT>& points) {
    if (points.empty())
        return;
    Send(MouseInput(points[0].x, points[0].y, MOUSEEVENTF_MOVE));
    std::this_thread::sleep_for(60ms);
    Send(MouseInput(points[0].x, points[0].y, MOUSEEVENTF_LEFTDOWN));
    for (size_t i = 1; i < points.size(); ++i) {
        std::this_thread::sleep_for(15ms);
        Send(MouseInput(points[i].x, points[i].y, MOUSEEVENTF_MOVE));
    }
    std::this_thread::sleep_for(60ms);
    Send(MouseInput(points.back().x, points.back().y, MOUSEEVENTF_LEFTUP));
}

}  // namespace tpt::test

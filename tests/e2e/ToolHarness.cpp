/*
 * Runs the tool as a separate process, gives it mouse input and window messages, and judges the
 * outcome from outside: by its windows, the pixels on the screen and the picture files it leaves.
 * ToolRun::Start points the program's data folders at a test folder, and later calls find its
 * windows by process ID and class. Clicks and drags wait for the program to be idle and to have
 * read earlier pointer events before they press. The button helpers compute a layout from the
 * bar's height, then click the button's centre in screen pixels. Waits poll up to a timeout and
 * report failure by their return value.
 */
#include "ToolHarness.h"

#include <gtest/gtest.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>

#include "common/Paint.h"
#include "common/WinHandles.h"
#include "support/AppData.h"
#include "support/Screenshot.h"
#include "support/TestWindows.h"
#include "support/Wait.h"
#include "tool/overlay/Toolbar.h"

namespace tpt::test {

using namespace std::chrono_literals;

std::wstring ToolExePath() {
    return BuildPath(L"tool\\core\\TamberPptTool.exe");
}

std::wstring FreshAppData(const wchar_t* name) {
    return MakeScratchFolder(name);
}

// Asks the program to close first and ends it by force only if it still runs after that, so no
// process outlives its test.
ToolRun::~ToolRun() {
    if (process_.Running()) {
        CloseByControlWindow(10s);
        if (process_.Running())
            process_.Terminate();
    }
}

// An empty appData makes the run create and own a temporary folder. A folder passed in stays the
// caller's, so a test can put files there before the start. Returns null if the launch fails.
std::unique_ptr<ToolRun> ToolRun::Start(const std::vector<std::wstring>& args,
                                        std::wstring appData) {
    std::unique_ptr<ToolRun> run(new ToolRun());
    if (appData.empty()) {
        run->ownAppData_.emplace(L"tpt-e2e-appdata");
        appData = run->ownAppData_->Path();
    }
    run->appData_ = appData;
    run->pictures_ = TestPictures::Acquire();
    LaunchOptions options;
    options.arguments = args;
    options.environment[L"APPDATA"] = run->appData_;
    // The kept ink too stays with the test's folder, and goes with it.
    const std::wstring local = run->appData_ + L"\\Local";
    ::CreateDirectoryW(local.c_str(), nullptr);
    options.environment[L"LOCALAPPDATA"] = local;
    auto process = TestProcess::Launch(ToolExePath(), options);
    if (!process)
        return nullptr;
    run->process_ = std::move(*process);
    return run;
}

std::optional<std::wstring> ToolRun::Ini(const wchar_t* section, const wchar_t* key) const {
    return ReadIni(ConfigIniPath(appData_), section, key);
}

// The handle is reused while its window exists, so the timeout matters only for a first search or
// after the window is gone.
HWND ToolRun::ControlWindow(std::chrono::milliseconds timeout) {
    if (!control_ || !::IsWindow(control_)) {
        control_ = WaitForTopLevelWindow(kControlClass, Id(), timeout, false);
    }
    return control_;
}

HWND ToolRun::Canvas() const {
    return FindTopLevelWindow(kCanvasClass, Id(), false);
}

// The callback captures nothing, since EnumWindows takes a plain function pointer; the search
// terms and the results travel through the LPARAM instead.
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
            // TRUE moves on to the next window; FALSE would end the enumeration with matches still
            // unseen.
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

// The zeros remain if the window is already gone, so the caller gets an empty rectangle.
RECT WindowRectOf(HWND hwnd) {
    RECT r{0, 0, 0, 0};
    ::GetWindowRect(hwnd, &r);
    return r;
}

bool IsTopMost(HWND hwnd) {
    return (::GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

// inner is relative to the window's top left corner. For a window at left 100 and a button from 20
// to 60, x is 100 + (20 + 60) / 2 = 140. Without inner it is the window's own centre.
POINT CentreOf(HWND window, const RECT* inner) {
    const RECT r = WindowRectOf(window);
    if (!inner)
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    return POINT{r.left + (inner->left + inner->right) / 2,
                 r.top + (inner->top + inner->bottom) / 2};
}

// Sorted by left edge because enumeration follows the stacking order, which changes as windows are
// raised. Callers pick the left, middle and right bars by index.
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

// An empty string means success. On an error, show and tool may already be set, and the caller
// still owns them.
std::wstring StartShowAndTool(const FakeShowOptions& options, std::unique_ptr<FakeShow>* show,
                              std::unique_ptr<ToolRun>* tool, OverlayBars* bars) {
    std::wstring error;
    *show = FakeShow::Start(options, &error);
    if (!*show)
        return error;
    *tool = ToolRun::Start({});
    if (!*tool)
        return L"the tool did not start";
    if (!(*tool)->WaitForOverlays(true, 10s))
        return L"no overlays over the show";
    // Exactly three bars are required, since with a fourth one index 1 need not be the tool bar.
    const std::vector<HWND> shown = (*tool)->VisibleBars();
    if (shown.size() != 3)
        return std::to_wstring(shown.size()) + L" bars shown";
    const RECT r = WindowRectOf(shown[1]);
    *bars = OverlayBars{shown[0], shown[1], shown[2], r.bottom - r.top};
    return {};
}

bool ToolRun::CanvasClickThrough() const {
    return (::GetWindowLongPtrW(Canvas(), GWL_EXSTYLE) & WS_EX_TRANSPARENT) != 0;
}

// Each condition is compared with visible, so waiting for false needs both the canvas hidden and
// fewer than three bars. More than three still counts as shown, which leaves room for the restore
// bar.
bool ToolRun::WaitForOverlays(bool visible, std::chrono::milliseconds timeout) const {
    return WaitUntil(
        [&] { return CanvasVisible() == visible && (VisibleBars().size() >= 3) == visible; },
        timeout);
}

// Idle means that the thread answers a message and none of its windows holds the mouse capture, as
// one may during a drag. An open menu holds it too, but counts as idle.
bool WaitForIdle(HWND window, std::chrono::milliseconds timeout) {
    const DWORD thread = ::GetWindowThreadProcessId(window, nullptr);
    if (!thread)
        return false;
    return WaitUntil(
        [&] {
            DWORD_PTR result = 0;
            // WM_NULL asks for nothing; the answer shows that the thread handles messages. Sent
            // messages overtake posted ones, so it does not prove the queue empty.
            if (!::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result))
                return false;
            GUITHREADINFO info{};
            info.cbSize = sizeof(info);
            if (!::GetGUIThreadInfo(thread, &info))
                return false;
            return !info.hwndCapture || (info.flags & GUI_INMENUMODE) != 0;
        },
        timeout);
}

bool ToolRun::WaitForIdle(std::chrono::milliseconds timeout) {
    // The control window; a start without one (--settings alone) has its
    // settings window on the same thread.
    HWND window = nullptr;
    WaitUntil(
        [&] {
            window =
                ::IsWindow(control_) ? control_ : FindTopLevelWindow(kControlClass, Id(), false);
            // Only the control window is cached. The fallback serves this one wait, so a later
            // call still looks for the control window.
            if (window)
                control_ = window;
            else
                window = FindTopLevelWindow(nullptr, Id(), false);
            return window != nullptr;
        },
        timeout);
    // Qualified because the member's name hides the free function here. The timeout starts afresh,
    // so the whole call can take about twice as long.
    return window && tpt::test::WaitForIdle(window, timeout);
}

// Posted messages are taken in order, so the marker's change shows that the thread has gone
// through those posted before it.
bool ToolRun::WaitForPointerEventsRead(std::chrono::milliseconds timeout) {
    HWND control = ControlWindow(2s);
    if (!control)
        return false;
    for (int i = 0; i < 202; ++i)
        ::PostMessageW(control, WM_NULL, 0, 0);
    // The marker after them: WM_SETREDRAW's default processing sets and clears
    // WS_VISIBLE, which another process reads (the hidden 0x0 window is not
    // shown by it; WM_GETICON and the UI state are not answered across
    // processes under Wine). Set, then cleared again.
    auto marked = [&](bool on) {
        ::PostMessageW(control, WM_SETREDRAW, on ? TRUE : FALSE, 0);
        return WaitUntil(
            [&] { return ((::GetWindowLongPtrW(control, GWL_STYLE) & WS_VISIBLE) != 0) == on; },
            timeout);
    };
    // Both steps run even if the first times out, so the style bit is not left set for the next
    // call to mistake for its own mark.
    const bool set = marked(true);
    const bool cleared = marked(false);
    return set && cleared;
}

void ToolRun::Click(POINT at) {
    // As a drag does: the pointer rests on the point and the program has read the
    // X pointer events it had not read yet, so that none of them, read after the
    // press, moves the pointer off a window that was just shown or restacked.
    WaitForIdle();
    MoveMouseTo(at);
    WaitForIdle();
    WaitForPointerEventsRead();
    ClickAt(at);
}

// The result tells whether the program became idle after the stroke, not whether ink appeared;
// CoveredFraction checks that.
bool ToolRun::Drag(const std::vector<POINT>& points) {
    if (points.empty())
        return WaitForIdle();
    // The pointer waits at the first point, and the program reads the X
    // pointer events it has not read yet, before the press: moves made of
    // them then come before the press instead of in the middle of the stroke
    // (see support/Input.h).
    WaitForIdle();
    MoveMouseTo(points.front());
    WaitForIdle();
    WaitForPointerEventsRead();
    DragThrough(points);
    return WaitForIdle();
}

// The menu request is posted, not sent: a popup menu runs its own message loop, and a sent message
// could block until it closes.
HWND ToolRun::OpenTrayMenu(std::chrono::milliseconds timeout) {
    HWND control = ControlWindow(2s);
    if (!control || !WaitForIdle(timeout))
        return nullptr;
    ::PostMessageW(control, 0x8014, 1, WM_RBUTTONUP);
    const DWORD thread = ::GetWindowThreadProcessId(control, nullptr);
    const COLORREF face = ::GetSysColor(COLOR_MENU);
    // COLORREF has red in its lowest byte, the captured pixels have blue there: 0x00C8D0D4 becomes
    // 0xFFD4D0C8.
    const uint32_t menuColour =
        0xFF000000u | (GetRValue(face) << 16) | (GetGValue(face) << 8) | GetBValue(face);
    HWND menu = nullptr;
    const bool ready = WaitUntil(
        [&] {
            menu = FindTopLevelWindow(L"#32768", Id(), true);
            GUITHREADINFO info{};
            info.cbSize = sizeof(info);
            // The menu's window can exist before it takes input or is painted, so menu mode, the
            // foreground and the menu's colour over more than half its area are needed too.
            return menu && ::GetGUIThreadInfo(thread, &info) &&
                   (info.flags & GUI_INMENUMODE) != 0 &&
                   ::GetWindowThreadProcessId(::GetForegroundWindow(), nullptr) == thread &&
                   ShareOfColour(menu, menuColour) > 0.5;
        },
        timeout);
    return ready ? menu : nullptr;
}

// True only for an exit within the timeout with code 0. A program that has already exited has no
// control window, which gives false as well.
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

// Samples every third point, leaving out the first five and at least the last five. A path of 51
// points gives 14 samples (5, 8, ... 44), so a share above 0.8 needs 12 hits. Ten points or fewer
// give no sample and 0.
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

// Samples as CoveredFraction does, but in a picture whose top left pixel is origin on the screen:
// with origin.x at 1920, the screen's x of 2320 is the picture's 400.
double CoveredShare(const Picture& picture, const std::vector<POINT>& path, uint32_t color,
                    POINT origin) {
    int hits = 0, total = 0;
    for (size_t i = 5; i + 5 < path.size(); i += 3) {
        ++total;
        const POINT p{path[i].x - origin.x, path[i].y - origin.y};
        hits += ColorDistance(picture.At(p), color) <= 24 ? 1 : 0;
    }
    return total ? static_cast<double>(hits) / total : 0.0;
}

// Reads the screen within the window's rectangle, so anything in front of the window is counted
// too.
double ShareOfColour(HWND window, uint32_t color) {
    const RECT r = WindowRectOf(window);
    const ScreenImage image = CaptureScreen(&r);
    if (image.pixels.empty())
        return 0.0;
    const auto close = std::count_if(image.pixels.begin(), image.pixels.end(),
                                     [&](uint32_t p) { return ColorDistance(p, color) <= 40; });
    return static_cast<double>(close) / static_cast<double>(image.pixels.size());
}

uint32_t ToolbarButtonFill(HWND toolbar, ToolbarCommand command) {
    const RECT bar = WindowRectOf(toolbar);
    const ToolbarLayout layout = ComputeToolbarLayout(bar.bottom - bar.top);
    if (const Button* b = FindToolbarButton(layout, command)) {
        // The sample lies 12% in from the button's left edge. Multiplying first matters in
        // integers: 50 * 12 / 100 is 6, while 12 / 100 alone would be 0.
        const int w = b->rect.right - b->rect.left;
        const POINT at{bar.left + b->rect.left + w * 12 / 100,
                       bar.top + (b->rect.top + b->rect.bottom) / 2};
        const RECT pixel{at.x, at.y, at.x + 1, at.y + 1};
        return CaptureScreen(&pixel).At(at.x, at.y);
    }
    return 0;
}

// NIM_MODIFY fails unless an icon with this window and ID exists, so its result answers the
// question. As a side effect it sets the tip to this text.
bool TrayIconPresent(HWND control) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = control;
    data.uID = 1;
    data.uFlags = NIF_TIP;
    std::wcscpy(data.szTip, L"Tamber PPT tool");
    return ::Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

// Empty if the file is missing or cannot be decoded yet, so a caller can poll while it is being
// written. GDI+ has to be started beforehand.
std::optional<Picture> ReadPicture(const std::wstring& path) {
    Gdiplus::Bitmap bitmap(path.c_str());
    if (bitmap.GetLastStatus() != Gdiplus::Ok)
        return std::nullopt;
    Picture picture;
    picture.width = static_cast<int>(bitmap.GetWidth());
    picture.height = static_cast<int>(bitmap.GetHeight());
    picture.argb.resize(static_cast<size_t>(picture.width) * picture.height);
    Gdiplus::BitmapData data{};
    data.Width = static_cast<UINT>(picture.width);
    data.Height = static_cast<UINT>(picture.height);
    // GDI+ writes into picture.argb itself, so the stride must match its unpadded rows: 1920
    // pixels take 7680 bytes.
    data.Stride = picture.width * 4;
    data.PixelFormat = PixelFormat32bppARGB;
    data.Scan0 = picture.argb.data();
    Gdiplus::Rect all(0, 0, picture.width, picture.height);
    if (bitmap.LockBits(&all, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf,
                        PixelFormat32bppARGB, &data) != Gdiplus::Ok)
        return std::nullopt;
    bitmap.UnlockBits(&data);
    return picture;
}

std::set<std::wstring> Entries(const std::wstring& folder, const wchar_t* pattern, bool folders) {
    std::set<std::wstring> names;
    WIN32_FIND_DATAW found{};
    UniqueFind find(::FindFirstFileW((folder + L"\\" + pattern).c_str(), &found));
    if (!find)
        return names;
    do {
        const std::wstring name = found.cFileName;
        const bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        // The search also lists "." and ".." as folders; counted, they would keep
        // WaitForShowPictures from finding exactly one show folder.
        if (name != L"." && name != L".." && isFolder == folders)
            names.insert(name);
    } while (::FindNextFileW(find.get(), &found));
    return names;
}

// Needs exactly one show folder; with two it times out and returns an empty string. Files are
// counted by name alone, so a counted picture may still be being written.
std::wstring WaitForShowPictures(const std::wstring& picturesFolder, size_t pictures,
                                 std::chrono::milliseconds timeout) {
    const std::wstring root = picturesFolder + L"\\Tamber PPT tool";
    std::wstring folder;
    const bool came = WaitUntil(
        [&] {
            const auto shows = Entries(root, L"*", true);
            if (shows.size() != 1)
                return false;
            folder = root + L"\\" + *shows.begin();
            return Entries(folder, L"*.png", false).size() >= pictures;
        },
        timeout);
    return came ? folder : std::wstring();
}

}  // namespace tpt::test

namespace tpt::test {

void ToolRun::PrintLog() const {
    std::printf("--- the tool's log ---\n%s--- end of the log ---\n",
                ReadFileText(LogPath()).c_str());
    std::fflush(stdout);
}

// A failed ASSERT leaves only this function, so callers wrap the call in ASSERT_NO_FATAL_FAILURE
// to stop as well.
void PressToolbarButton(ToolRun& tool, const OverlayBars& bars, ToolbarCommand command) {
    const ToolbarLayout layout = ComputeToolbarLayout(bars.unit);
    const Button* button = FindToolbarButton(layout, command);
    ASSERT_TRUE(button) << "the tool bar has no such button";
    tool.Click(CentreOf(bars.toolbar, &button->rect));
}

void SelectPen(ToolRun& tool, const OverlayBars& bars) {
    ASSERT_NO_FATAL_FAILURE(PressToolbarButton(tool, bars, ToolbarCommand::Pen));
    // The click may return before the pen is active. Until the canvas stops letting the mouse
    // through, a stroke would go to the window below.
    ASSERT_TRUE(WaitUntil([&] { return !tool.CanvasClickThrough(); }, 15s))
        << "the canvas does not take the pen";
}

// choices must be the set the bar is showing, since the button positions are computed from it;
// another set could put the click on the wrong button.
void PressRestoreAction(ToolRun& tool, HWND bar, int unit, const RestoreChoices& choices,
                        RestoreAction action) {
    const BarLayout layout = ComputeRestoreBarLayout(unit, choices);
    for (const Button& b : layout.buttons) {
        if (RestoreActionOf(b.id) == action) {
            tool.Click(CentreOf(bar, &b.rect));
            return;
        }
    }
    ADD_FAILURE() << "the restore bar has no such button";
}

}  // namespace tpt::test

// The overlays of the real TamberPptTool.exe over the fake show, seen from
// outside as the presenter sees them: where the canvas and the bars sit at 96
// and 144 DPI, pages turned by real clicks in both key modes with the page
// label read back from the screen, the end-show button, "--force" without a
// show, and which window a click reaches in pointer and in pen mode.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "PageLabels.h"
#include "ToolHarness.h"
#include "common/Paint.h"
#include "common/WinHandles.h"
#include "support/AppData.h"
#include "support/FakeShow.h"
#include "support/MessageBoxes.h"
#include "support/Screenshot.h"
#include "support/TestPaths.h"
#include "support/TestWindows.h"
#include "support/Wait.h"
#include "tool/overlay/ButtonBar.h"
#include "tool/layered/LayeredWindow.h"
#include "tool/overlay/PageBar.h"
#include "tool/overlay/Toolbar.h"

namespace tpt::test {
namespace {

using namespace std::chrono_literals;

constexpr wchar_t kForegroundClass[] = L"TptE2EForeground";
constexpr wchar_t kAutomationProgId[] = L"PowerPoint.Application";

std::string N(const std::wstring& s) {
    return Narrow(s);
}

std::string Text(const RECT& r) {
    char buffer[80];
    std::snprintf(buffer, sizeof(buffer), "{%ld, %ld, %ld, %ld}", r.left, r.top, r.right, r.bottom);
    return buffer;
}

bool Same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

RECT Grown(const RECT& r, int by) {
    return RECT{r.left - by, r.top - by, r.right + by, r.bottom + by};
}

POINT Centre(const RECT& r) {
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

RECT PrimaryMonitor() {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    ::GetMonitorInfoW(::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
    return info.rcMonitor;
}

int OwnScreenDpi() {
    WindowDc screen(nullptr);
    return ::GetDeviceCaps(screen.get(), LOGPIXELSX);
}

// Where the canvas and the bars must be over a target rectangle at a DPI: the
// bars' own layout arithmetic for the unit, lined up with a margin of
// truncate(h * 0.022) along the bottom edge, all on one top edge.
struct ExpectedOverlays {
    int unit = 0;
    RECT canvas{};
    RECT leftBar{};
    RECT toolbar{};
    RECT rightBar{};
};

ExpectedOverlays Expect(const RECT& target, int dpi) {
    const int h = target.bottom - target.top;
    const int w = target.right - target.left;
    ExpectedOverlays e;
    e.unit = BarUnit(h, dpi);
    const ToolbarLayout tool = ComputeToolbarLayout(e.unit);
    const BarLayout page = ComputePageBarLayout(e.unit);
    const int maxH = std::max({0, tool.height, page.height});
    const int margin = static_cast<int>(static_cast<float>(h) * 0.022f);
    const int y = target.bottom - margin - maxH;
    e.canvas = target;
    const int leftX = target.left + margin;
    const int toolX = target.left + (w - tool.width) / 2;
    const int rightX = target.right - page.width - margin;
    e.leftBar = RECT{leftX, y, leftX + page.width, y + page.height};
    e.toolbar = RECT{toolX, y, toolX + tool.width, y + tool.height};
    e.rightBar = RECT{rightX, y, rightX + page.width, y + page.height};
    return e;
}

void Print(const char* what, int dpi, const ExpectedOverlays& e) {
    std::printf(
        "  %s at %d DPI: unit %d, canvas %s, left page bar %s, tool bar %s, right page bar %s\n",
        what, dpi, e.unit, Text(e.canvas).c_str(), Text(e.leftBar).c_str(), Text(e.toolbar).c_str(),
        Text(e.rightBar).c_str());
}

// Position of a window in the top-to-bottom order of the top-level windows.
int ZOrderIndex(HWND window) {
    int index = 0;
    for (HWND w = ::GetTopWindow(nullptr); w; w = ::GetWindow(w, GW_HWNDNEXT), ++index) {
        if (w == window)
            return index;
    }
    return -1;
}

// Screen centre of a bar's button, from the bar's own layout arithmetic for
// its unit (a bar is exactly one unit high).
POINT ButtonCentre(const RECT& bar, const Button* b) {
    if (!b) {
        ADD_FAILURE() << "no such button";
        return POINT{bar.left, bar.top};
    }
    const POINT c = Centre(b->rect);
    return POINT{bar.left + c.x, bar.top + c.y};
}

POINT ButtonCentre(HWND bar, ToolbarCommand command) {
    const RECT r = WindowRectOf(bar);
    const ToolbarLayout layout = ComputeToolbarLayout(r.bottom - r.top);
    return ButtonCentre(r, FindToolbarButton(layout, command));
}

POINT ButtonCentre(HWND bar, PageBarCommand command) {
    const RECT r = WindowRectOf(bar);
    const BarLayout layout = ComputePageBarLayout(r.bottom - r.top);
    return ButtonCentre(r, FindPageBarButton(layout, command));
}

std::vector<HWND> ToolWindows(const ToolRun& tool) {
    std::vector<HWND> windows = WindowsOf(tool.Id(), kBarClass, false);
    windows.push_back(tool.Canvas());
    return windows;
}

bool AnyToolOverlayVisible(const ToolRun& tool) {
    return tool.CanvasVisible() || !WindowsOf(tool.Id(), kBarClass, true).empty();
}

// The canvas and the three bars where they belong, top-most, bars above the
// canvas above the show, and none of them active.
void ExpectOverlaysPlaced(const ToolRun& tool, const ExpectedOverlays& e, HWND show) {
    HWND canvas = tool.Canvas();
    ASSERT_TRUE(canvas);
    EXPECT_TRUE(Same(WindowRectOf(canvas), e.canvas)) << Text(WindowRectOf(canvas));
    const std::vector<HWND> bars = tool.VisibleBars();
    ASSERT_EQ(bars.size(), 3u);
    const RECT expected[3] = {e.leftBar, e.toolbar, e.rightBar};
    const char* names[3] = {"left page bar", "tool bar", "right page bar"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(Same(WindowRectOf(bars[i]), expected[i]))
            << names[i] << " at " << Text(WindowRectOf(bars[i])) << ", expected "
            << Text(expected[i]);
    }
    for (HWND w : ToolWindows(tool)) {
        const LONG_PTR ex = ::GetWindowLongPtrW(w, GWL_EXSTYLE);
        EXPECT_TRUE(IsTopMost(w)) << N(WindowClass(w));
        EXPECT_TRUE(ex & WS_EX_NOACTIVATE) << N(WindowClass(w));
    }
    // Above the show. The order within the top-most band (bars above the
    // canvas) is not checked: Wine's X11 driver restacks freshly mapped
    // windows from the X server's events, whatever order the tool set.
    if (show) {
        const int showZ = ZOrderIndex(show);
        EXPECT_LT(ZOrderIndex(canvas), showZ) << "the canvas lies below the show";
        for (HWND bar : bars)
            EXPECT_LT(ZOrderIndex(bar), showZ) << "a bar lies below the show";
    }
}

void PrintBandOrder(const ToolRun& tool) {
    std::printf("  top-to-bottom positions: canvas %d, bars", ZOrderIndex(tool.Canvas()));
    for (HWND bar : tool.VisibleBars())
        std::printf(" %d", ZOrderIndex(bar));
    std::printf("\n");
}

// The show is the foreground window and its thread's active and focus window.
void ExpectShowKeepsTheKeyboard(const ToolRun& tool, HWND show) {
    HWND foreground = ::GetForegroundWindow();
    EXPECT_EQ(foreground, show) << "foreground: " << N(WindowClass(foreground));
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(::GetGUIThreadInfo(::GetWindowThreadProcessId(show, nullptr), &info));
    EXPECT_EQ(info.hwndActive, show);
    EXPECT_EQ(info.hwndFocus, show);
    for (HWND w : ToolWindows(tool))
        EXPECT_NE(foreground, w) << N(WindowClass(w)) << " took the foreground";
}

void Snap(const std::wstring& name) {
    const std::wstring path = ScreenshotPath(name);
    EXPECT_TRUE(SavePng(CaptureScreen(), path));
    std::printf("  screenshot %s\n", N(path).c_str());
}

void PrintLabelDifferences(const char* what, HWND bar, ReferencePageBar& reference,
                           const std::vector<std::pair<int, int>>& pages) {
    std::printf("  %s label pixels differing from", what);
    for (auto [page, count] : pages) {
        std::printf(" %d/%d: %d", page, count, LabelDifference(bar, reference.Drawn(page, count)));
    }
    std::printf("\n");
}

// A plain window of the test process put in the foreground, so that whether
// the tool changes the foreground window can be seen. Waits pump messages
// while it exists.
class ForegroundWindow {
  public:
    ForegroundWindow() {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = kForegroundClass;
        ::RegisterClassExW(&wc);
        window_.reset(::CreateWindowExW(0, kForegroundClass, L"another program",
                                        WS_OVERLAPPEDWINDOW | WS_VISIBLE, 200, 120, 400, 240,
                                        nullptr, nullptr, wc.hInstance, nullptr));
        if (window_)
            ::SetForegroundWindow(window_.get());
    }
    HWND get() const { return window_.get(); }
    // Asks again while waiting: under Wine the first request does not always
    // stick while the fake show has just been activated.
    bool InForeground(std::chrono::milliseconds timeout) const {
        return PumpUntil(
            [&] {
                if (::GetForegroundWindow() == get())
                    return true;
                ::SetForegroundWindow(get());
                return false;
            },
            timeout);
    }

  private:
    UniqueWindow window_;
};

// LogPixels of HKCU\Control Panel\Desktop: Wine reads it when a process
// starts, so a tool started while it is set runs at that DPI. The earlier
// state (usually absent) comes back when the object goes.
class ScopedLogPixels {
  public:
    explicit ScopedLogPixels(DWORD dpi) {
        if (::RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0,
                              KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, key_.put(),
                              nullptr) != ERROR_SUCCESS) {
            return;
        }
        DWORD value = 0, size = sizeof(value), type = 0;
        if (::RegQueryValueExW(key_.get(), kValue, nullptr, &type, reinterpret_cast<BYTE*>(&value),
                               &size) == ERROR_SUCCESS &&
            type == REG_DWORD) {
            previous_ = value;
        }
        ok_ = ::RegSetValueExW(key_.get(), kValue, 0, REG_DWORD,
                               reinterpret_cast<const BYTE*>(&dpi), sizeof(dpi)) == ERROR_SUCCESS;
    }
    ~ScopedLogPixels() {
        if (!key_)
            return;
        if (previous_) {
            DWORD value = *previous_;
            ::RegSetValueExW(key_.get(), kValue, 0, REG_DWORD,
                             reinterpret_cast<const BYTE*>(&value), sizeof(value));
        } else {
            ::RegDeleteValueW(key_.get(), kValue);
        }
    }
    ScopedLogPixels(const ScopedLogPixels&) = delete;
    ScopedLogPixels& operator=(const ScopedLogPixels&) = delete;
    bool ok() const { return ok_; }

  private:
    static constexpr wchar_t kKey[] = L"Control Panel\\Desktop";
    static constexpr wchar_t kValue[] = L"LogPixels";
    UniqueRegKey key_;
    std::optional<DWORD> previous_;
    bool ok_ = false;
};

std::vector<FakeKey> KeysOf(const FakeShow& show, const std::string& message, unsigned vk) {
    std::vector<FakeKey> keys;
    for (const FakeKey& k : show.Keys()) {
        if (k.message == message && k.vk == vk)
            keys.push_back(k);
    }
    return keys;
}

// Left-button presses the fake received, as client points.
std::vector<POINT> ClicksOf(const FakeShow& show) {
    std::vector<POINT> points;
    for (const FakeKey& k : show.Keys()) {
        if (k.message == "WM_LBUTTONDOWN") {
            points.push_back(
                POINT{static_cast<short>(LOWORD(k.lParam)), static_cast<short>(HIWORD(k.lParam))});
        }
    }
    return points;
}

bool HasClickAt(const FakeShow& show, POINT p) {
    for (POINT c : ClicksOf(show)) {
        if (c.x == p.x && c.y == p.y)
            return true;
    }
    return false;
}

void WriteKeyModeToConfig(const std::wstring& appData, const wchar_t* value) {
    ASSERT_TRUE(WriteConfigValue(appData, L"page", L"keymode", value));
}

// "--keymode <value>" run once on the profile: its message answered, exit 0.
void SetKeyModeBySwitch(const std::wstring& appData, const wchar_t* value) {
    auto run = ToolRun::Start({L"--keymode", value}, appData);
    ASSERT_TRUE(run);
    auto box = WaitForMessageBox(run->Id(), 20000);
    ASSERT_TRUE(box) << "no message from --keymode";
    EXPECT_EQ(box->text, std::wstring(L"翻页按键方式已设为 ") + value);
    PressOk(box->window);
    ASSERT_TRUE(run->Process().WaitForExit(20s));
    EXPECT_EQ(run->Process().ExitCode(), 0u);
}

FakeShowOptions AutomatedShow(int slides, int start) {
    FakeShowOptions o;
    o.progId = kAutomationProgId;
    o.slides = slides;
    o.start = start;
    return o;
}

class OverlayE2E : public testing::Test {
  protected:
    // A resident start of a fresh profile registers autostart; leave none behind.
    void SetUp() override { DeleteRunValue(); }
    void TearDown() override { DeleteRunValue(); }
};

TEST_F(OverlayE2E, ShowAt96DpiGetsCanvasAndBarsAlongItsBottomWithoutLosingTheKeyboard) {
    ASSERT_EQ(OwnScreenDpi(), 96) << "the test prefix runs at 96 DPI";
    const RECT monitor = PrimaryMonitor();
    ASSERT_TRUE(Same(monitor, RECT{0, 0, 1920, 1080})) << Text(monitor);
    std::wstring error;
    auto show = FakeShow::Start(FakeShowOptions{}, &error);
    ASSERT_TRUE(show) << N(error);
    auto tool = ToolRun::Start({});
    ASSERT_TRUE(tool);
    ASSERT_TRUE(tool->WaitForOverlays(true, 10s));

    const ExpectedOverlays e = Expect(monitor, 96);
    Print("show on the primary monitor", 96, e);
    // The figures of the layout rules themselves, not only the library's.
    EXPECT_EQ(e.unit, 59);
    EXPECT_TRUE(Same(e.toolbar, RECT{823, 998, 1097, 1057})) << Text(e.toolbar);
    EXPECT_TRUE(Same(e.leftBar, RECT{23, 998, 247, 1057})) << Text(e.leftBar);
    EXPECT_TRUE(Same(e.rightBar, RECT{1673, 998, 1897, 1057})) << Text(e.rightBar);
    ExpectOverlaysPlaced(*tool, e, show->Window());
    ExpectShowKeepsTheKeyboard(*tool, show->Window());
    // Still so a few detection ticks later.
    EXPECT_FALSE(WaitUntil([&] { return ::GetForegroundWindow() != show->Window(); }, 1000ms));
    Snap(L"overlay-placement-96dpi");

    EXPECT_TRUE(tool->CloseByControlWindow());
    EXPECT_TRUE(show->End());
}

TEST_F(OverlayE2E, ShowAt144DpiGetsBarsOfUnit69) {
    const RECT monitor = PrimaryMonitor();
    std::wstring error;
    auto show = FakeShow::Start(AutomatedShow(12, 3), &error);
    ASSERT_TRUE(show) << N(error);
    ScopedLogPixels dpi(144);
    ASSERT_TRUE(dpi.ok());
    auto tool = ToolRun::Start({});
    ASSERT_TRUE(tool);
    ASSERT_TRUE(tool->WaitForOverlays(true, 10s));
    // A process reads the value when it starts: this one keeps its own.
    std::printf("  LogPixels 144: this test process (started before) still sees %d DPI\n",
                OwnScreenDpi());

    const ExpectedOverlays e = Expect(monitor, 144);
    Print("show on the primary monitor", 144, e);
    EXPECT_EQ(e.unit, 69);
    ExpectOverlaysPlaced(*tool, e, show->Window());
    ExpectShowKeepsTheKeyboard(*tool, show->Window());

    // The label is drawn at the scaled size too (font 0.3 of the bar height).
    ReferencePageBar reference(monitor.bottom - monitor.top, 144);
    ASSERT_TRUE(reference.ok());
    const std::vector<HWND> bars = tool->VisibleBars();
    ASSERT_EQ(bars.size(), 3u);
    const std::vector<HWND> pageBars = {bars[0], bars[2]};
    EXPECT_TRUE(WaitUntil([&] { return LabelsRead(pageBars, reference, 3, 12); }, 10s));
    PrintLabelDifferences("right page bar", bars[2], reference, {{3, 12}, {8, 12}});
    Snap(L"overlay-placement-144dpi");

    EXPECT_TRUE(tool->CloseByControlWindow());
    EXPECT_TRUE(show->End());
}

struct KeyModeCase {
    const char* name;
    const wchar_t* configValue;  // [page] keymode written before the start, or none
    const wchar_t* switchValue;  // "--keymode" run once, or none
    bool switchWhileRunning;     // ... while the tool runs (else before it starts)
    bool posted;                 // PostMessage form expected (else SendInput)
    bool rightBar;               // which page bar is clicked
    const wchar_t* screenshot;
};

TEST_F(OverlayE2E, ClickOnNextTurnsTheShowInBothKeyModesAndTheLabelFollowsAutomation) {
    // Synthesised keys (keymode 0, and 7 which acts like it) are injected
    // right after the tool brings the show forward. Under Wine that switch of
    // the foreground across processes completes asynchronously, so the keys
    // can still reach the window that had the foreground: those modes are
    // tested in-process by the key-injection tests (show_tests), where the
    // switch and the injection happen in one process. Here the posted form.
    const std::vector<KeyModeCase> cases = {
        {"postmessage from config.ini", L"1", nullptr, false, true, false,
         L"overlay-page-postmessage"},
        {"postmessage set by --keymode", nullptr, L"postmessage", false, true, true,
         L"overlay-page-postmessage-switch"},
        // The running tool is told through its control window and takes it at once.
        {"postmessage set by --keymode while the tool runs", L"0", L"postmessage", true, true,
         false, L"overlay-page-postmessage-switch-running"},
    };
    const RECT monitor = PrimaryMonitor();
    ReferencePageBar reference(monitor.bottom - monitor.top, 96);
    ASSERT_TRUE(reference.ok());
    const UINT scan = ::MapVirtualKeyW(VK_NEXT, MAPVK_VK_TO_VSC);

    for (const KeyModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFolder profile(L"tpt-e2e-overlay-keys");
        const std::wstring& appData = profile.Path();
        if (c.configValue) {
            ASSERT_NO_FATAL_FAILURE(WriteKeyModeToConfig(appData, c.configValue));
        }
        if (c.switchValue && !c.switchWhileRunning) {
            ASSERT_NO_FATAL_FAILURE(SetKeyModeBySwitch(appData, c.switchValue));
        }

        std::wstring error;
        auto show = FakeShow::Start(AutomatedShow(12, 3), &error);
        ASSERT_TRUE(show) << N(error);
        auto tool = ToolRun::Start({}, appData);
        ASSERT_TRUE(tool);
        ASSERT_TRUE(tool->WaitForOverlays(true, 10s));
        if (c.switchWhileRunning) {
            ASSERT_NO_FATAL_FAILURE(SetKeyModeBySwitch(appData, c.switchValue));
            // Read once every message posted before this marker has been.
            ASSERT_TRUE(tool->WaitForPointerEventsRead());
        }
        if (c.switchValue) {
            EXPECT_EQ(tool->Ini(L"page", L"keymode"), std::wstring(L"1"));
        }
        const std::vector<HWND> bars = tool->VisibleBars();
        ASSERT_EQ(bars.size(), 3u);
        const std::vector<HWND> pageBars = {bars[0], bars[2]};
        ASSERT_TRUE(WaitUntil([&] { return LabelsRead(pageBars, reference, 3, 12); }, 10s))
            << "the page bars never read 第 3/12 页";

        // Posted keys: another program has the foreground when the presenter
        // clicks, and keeps it. Synthesised keys: the show has it, as while
        // presenting. (Bringing the show forward from another program right
        // before SendInput is covered in-process by the key-injection tests;
        // across processes Wine switches the foreground asynchronously, so the
        // keys can reach the old window first.)
        std::optional<ForegroundWindow> other;
        if (c.posted) {
            other.emplace();
            ASSERT_TRUE(other->InForeground(5s));
        } else {
            ::PostMessageW(show->Window(), kFakeShowRaise, 0, 0);
            ASSERT_TRUE(WaitUntil([&] { return ::GetForegroundWindow() == show->Window(); }, 15s))
                << "the show did not take the foreground";
        }
        const POINT next = ButtonCentre(c.rightBar ? bars[2] : bars[0], PageBarCommand::Next);
        tool->Click(next);
        ASSERT_TRUE(PumpUntil([&] { return show->Slide() == 4; }, 15s))
            << "the show did not turn; slide " << show->Slide();
        ASSERT_TRUE(PumpUntil([&] { return !KeysOf(*show, "WM_KEYUP", VK_NEXT).empty(); }, 15s));
        const auto downs = KeysOf(*show, "WM_KEYDOWN", VK_NEXT);
        const auto ups = KeysOf(*show, "WM_KEYUP", VK_NEXT);
        ASSERT_EQ(downs.size(), 1u);
        ASSERT_EQ(ups.size(), 1u);
        EXPECT_EQ(downs[0].slide, 3);
        if (c.posted) {
            EXPECT_EQ(downs[0].lParam, scan << 16) << std::hex << downs[0].lParam;
            EXPECT_EQ(ups[0].lParam, (scan << 16) | 0xC0000000u) << std::hex << ups[0].lParam;
            // The tool leaves the foreground alone. (Wine 8 does not honour
            // WS_EX_NOACTIVATE for mouse activation: the click on the bar
            // itself takes the foreground from the other program, so only
            // "the show was not brought forward" can be seen here.)
            EXPECT_FALSE(downs[0].foreground) << "the posted key brought the show forward";
            EXPECT_NE(::GetForegroundWindow(), show->Window());
        } else {
            // Synthesised Page Down: the extended flag; Wine fills in repeat count 1.
            EXPECT_EQ(downs[0].lParam, 0x01000001u) << std::hex << downs[0].lParam;
            EXPECT_EQ(ups[0].lParam & 0xC1000000u, 0xC1000000u) << std::hex << ups[0].lParam;
            EXPECT_TRUE(downs[0].foreground) << "the show was not brought forward for the key";
            EXPECT_EQ(::GetForegroundWindow(), show->Window());
        }

        // Both labels take the new position and the count from automation.
        EXPECT_TRUE(PumpUntil([&] { return LabelsRead(pageBars, reference, 4, 12); }, 10s))
            << "the page bars never read 第 4/12 页";
        PrintLabelDifferences(c.rightBar ? "right page bar" : "left page bar",
                              c.rightBar ? bars[2] : bars[0], reference,
                              {{4, 12}, {5, 12}, {3, 12}, {4, 0}});
        for (HWND bar : pageBars) {
            EXPECT_GT(LabelDifference(bar, reference.Drawn(5, 12)), kLabelTolerance)
                << "a label for page 5 would match too: the comparison proves nothing";
        }
        Snap(c.screenshot);

        EXPECT_TRUE(tool->CloseByControlWindow());
        EXPECT_TRUE(show->End());
    }
}

TEST_F(OverlayE2E, EndShowButtonEndsTheShowAndHidesEveryOverlay) {
    std::wstring error;
    auto show = FakeShow::Start(FakeShowOptions{}, &error);
    ASSERT_TRUE(show) << N(error);
    // Posted keys: see the key-mode cases above for why synthesised ones are not used
    // across processes here.
    const TempFolder profile(L"tpt-e2e-overlay-endshow");
    ASSERT_NO_FATAL_FAILURE(WriteKeyModeToConfig(profile.Path(), L"1"));
    auto tool = ToolRun::Start({}, profile.Path());
    ASSERT_TRUE(tool);
    ASSERT_TRUE(tool->WaitForOverlays(true, 10s));
    const std::vector<HWND> bars = tool->VisibleBars();
    ASSERT_EQ(bars.size(), 3u);

    tool->Click(ButtonCentre(bars[1], ToolbarCommand::EndShow));
    ASSERT_TRUE(show->WaitForExit(15s)) << "the show did not end";
    const auto escapes = KeysOf(*show, "WM_KEYDOWN", VK_ESCAPE);
    ASSERT_EQ(escapes.size(), 1u);
    EXPECT_EQ(escapes[0].lParam & 0x01000000u, 0u) << "Escape carries no extended flag";
    EXPECT_EQ(KeysOf(*show, "WM_KEYDOWN", VK_NEXT).size(), 0u);

    const uint64_t clicked = ::GetTickCount64();
    // Hiding a full-screen window takes Wine's X11 driver 2 s (it waits for a
    // window manager that Xvfb does not run), hence the long deadline.
    EXPECT_TRUE(WaitUntil([&] { return !AnyToolOverlayVisible(*tool); }, 15s));
    std::printf("  every overlay hidden %llu ms after the Escape arrived\n",
                static_cast<unsigned long long>(::GetTickCount64() - clicked));
    // With nothing visible the canvas has no region left (once the tool has
    // finished hiding: every hide holds it up under Wine).
    ASSERT_TRUE(tool->WaitForIdle(15s));
    UniqueRegion region(::CreateRectRgn(0, 0, 0, 0));
    EXPECT_EQ(::GetWindowRgn(tool->Canvas(), region.get()), ERROR);
    // No show: the next ticks leave everything hidden.
    EXPECT_FALSE(WaitUntil([&] { return AnyToolOverlayVisible(*tool); }, 1200ms));
    Snap(L"overlay-endshow-ended");

    EXPECT_TRUE(tool->CloseByControlWindow());
    EXPECT_TRUE(show->End()) << "the show did not end with 0";
}

TEST_F(OverlayE2E, EndShowButtonOnAShowThatKeepsRunningHidesThenBringsTheOverlaysBack) {
    const RECT monitor = PrimaryMonitor();
    const TempFolder profile(L"tpt-e2e-overlay-end");
    ASSERT_NO_FATAL_FAILURE(WriteKeyModeToConfig(profile.Path(), L"1"));
    FakeShowOptions o = AutomatedShow(12, 3);
    o.extraArguments = {L"--ignore-escape"};
    std::wstring error;
    auto show = FakeShow::Start(o, &error);
    ASSERT_TRUE(show) << N(error);
    auto tool = ToolRun::Start({}, profile.Path());
    ASSERT_TRUE(tool);
    ASSERT_TRUE(tool->WaitForOverlays(true, 10s));
    std::vector<HWND> bars = tool->VisibleBars();
    ASSERT_EQ(bars.size(), 3u);
    const std::vector<HWND> pageBars = {bars[0], bars[2]};
    ReferencePageBar reference(monitor.bottom - monitor.top, 96);
    ASSERT_TRUE(reference.ok());
    ASSERT_TRUE(WaitUntil([&] { return LabelsRead(pageBars, reference, 3, 12); }, 10s));

    const POINT end = ButtonCentre(bars[1], ToolbarCommand::EndShow);
    const uint64_t clicked = ::GetTickCount64();
    tool->Click(end);
    ASSERT_TRUE(WaitUntil([&] { return !KeysOf(*show, "WM_KEYUP", VK_ESCAPE).empty(); }, 15s));
    const UINT scan = ::MapVirtualKeyW(VK_ESCAPE, MAPVK_VK_TO_VSC);
    const auto downs = KeysOf(*show, "WM_KEYDOWN", VK_ESCAPE);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].lParam, scan << 16) << std::hex << downs[0].lParam;
    EXPECT_EQ(KeysOf(*show, "WM_KEYUP", VK_ESCAPE)[0].lParam, (scan << 16) | 0xC0000000u);
    ASSERT_TRUE(show->Running());

    // The hidden spell lasts one detection tick (plus the 2 s Wine's X11
    // driver spends hiding a full-screen window), too short to be caught
    // reliably from outside: Wine delivers no show/hide events to another
    // process. It is proven by what hiding alone does: the automation reads
    // stop, and showing the same show again does not restart them. The click's
    // handler sent the Escape and then hid everything: once the tool answers
    // again the hide is over, and the overlays seen after it are the new ones.
    ASSERT_TRUE(tool->WaitForIdle());
    ASSERT_TRUE(tool->WaitForOverlays(true, 15s)) << "the overlays did not come back";
    const uint64_t back = ::GetTickCount64();
    std::printf("  overlays visible again %llu ms after the click\n",
                static_cast<unsigned long long>(back - clicked));
    ExpectOverlaysPlaced(*tool, Expect(monitor, 96), show->Window());

    // The show moves on by itself; the bars are no longer told.
    ::PostMessageW(show->Window(), WM_KEYDOWN, VK_NEXT,
                   static_cast<LPARAM>(::MapVirtualKeyW(VK_NEXT, MAPVK_VK_TO_VSC)) << 16);
    ASSERT_TRUE(WaitUntil([&] { return show->Slide() == 4; }, 15s));
    auto readAfterHide = [&] {
        for (const FakeRead& r : show->Reads("SlideShowWindows")) {
            if (r.tick > back + 150)
                return true;
        }
        return false;
    };
    EXPECT_FALSE(WaitUntil(readAfterHide, 2000ms)) << "automation still polled after the hide";
    bars = tool->VisibleBars();
    ASSERT_EQ(bars.size(), 3u);
    EXPECT_TRUE(LabelsRead({bars[0], bars[2]}, reference, 3, 12));
    EXPECT_FALSE(LabelsRead({bars[0], bars[2]}, reference, 4, 12));
    Snap(L"overlay-endshow-kept");

    EXPECT_TRUE(tool->CloseByControlWindow());
    EXPECT_TRUE(show->End());
}

TEST_F(OverlayE2E, ForceWithoutAShowCoversThePrimaryMonitor) {
    ASSERT_FALSE(FindTopLevelWindow(kFakeShowClass, 0, false)) << "a fake show still runs";
    auto tool = ToolRun::Start({L"--force"});
    ASSERT_TRUE(tool);
    ASSERT_TRUE(tool->WaitForOverlays(true, 10s));
    const RECT primary = PrimaryMonitor();
    const ExpectedOverlays e = Expect(primary, 96);
    Print("--force, primary monitor", 96, e);
    ExpectOverlaysPlaced(*tool, e, nullptr);
    for (HWND w : ToolWindows(*tool))
        EXPECT_NE(::GetForegroundWindow(), w) << N(WindowClass(w)) << " took the foreground";
    // No show is found at the ticks, yet the forced overlays stay.
    EXPECT_FALSE(WaitUntil([&] { return !tool->CanvasVisible(); }, 1200ms));
    // No page is known: both labels read 第 ? 页.
    ReferencePageBar reference(primary.bottom - primary.top, 96);
    ASSERT_TRUE(reference.ok());
    const std::vector<HWND> bars = tool->VisibleBars();
    ASSERT_EQ(bars.size(), 3u);
    EXPECT_TRUE(LabelsRead({bars[0], bars[2]}, reference, 0, 0));
    EXPECT_FALSE(LabelsRead({bars[0], bars[2]}, reference, 1, 0));
    Snap(L"overlay-force");
    EXPECT_TRUE(tool->CloseByControlWindow());
}

// The region the canvas must have: its whole rectangle minus every visible
// bar grown by 4 pixels, in window coordinates.
UniqueRegion ExpectedCanvasRegion(const RECT& canvas, const std::vector<HWND>& bars) {
    UniqueRegion region(
        ::CreateRectRgn(0, 0, canvas.right - canvas.left, canvas.bottom - canvas.top));
    for (HWND bar : bars) {
        RECT hole = Grown(WindowRectOf(bar), 4);
        ::OffsetRect(&hole, -canvas.left, -canvas.top);
        UniqueRegion h(::CreateRectRgnIndirect(&hole));
        ::CombineRgn(region.get(), region.get(), h.get(), RGN_DIFF);
    }
    return region;
}

bool CanvasRegionIs(HWND canvas, HRGN expected) {
    UniqueRegion actual(::CreateRectRgn(0, 0, 0, 0));
    const int kind = ::GetWindowRgn(canvas, actual.get());
    return kind != ERROR && ::EqualRgn(actual.get(), expected);
}

TEST_F(OverlayE2E, PointerModeClicksReachTheShowPenModeCanvasTakesAllButTheBars) {
    FakeShowOptions o;
    o.extraArguments = {L"--log-clicks"};
    std::wstring error;
    auto show = FakeShow::Start(o, &error);
    ASSERT_TRUE(show) << N(error);
    auto tool = ToolRun::Start({});
    ASSERT_TRUE(tool);
    ASSERT_TRUE(tool->WaitForOverlays(true, 10s));
    HWND canvas = tool->Canvas();
    const RECT canvasRect = WindowRectOf(canvas);
    const std::vector<HWND> bars = tool->VisibleBars();
    ASSERT_EQ(bars.size(), 3u);
    const RECT toolbar = WindowRectOf(bars[1]);
    UniqueRegion expected = ExpectedCanvasRegion(canvasRect, bars);

    // Pointer tool: the canvas lets every click through to the show. Wine
    // honours WS_EX_TRANSPARENT, so the click is seen arriving at the show.
    EXPECT_TRUE(tool->CanvasClickThrough()) << "pointer mode without WS_EX_TRANSPARENT";
    EXPECT_TRUE(WaitUntil([&] { return CanvasRegionIs(canvas, expected.get()); }, 15s))
        << "bars not cut out of the canvas";
    const POINT onSlide{960, 300};
    tool->Click(onSlide);
    EXPECT_TRUE(WaitUntil([&] { return HasClickAt(*show, onSlide); }, 15s))
        << "a click on the canvas did not reach the show";
    Snap(L"overlay-pointer-mode");

    // A bar's rounded corner is fully transparent: the show's own pixel shows
    // there, as just outside the bar. On Windows a click on it falls through
    // to the show; Wine hands clicks on alpha-0 pixels to the layered window
    // itself, so only the transparency is checked.
    for (HWND bar : bars) {
        const RECT r = WindowRectOf(bar);
        const RECT area{r.left - 3, r.top - 3, r.left + 1, r.top + 1};
        const ScreenImage corner = CaptureScreen(&area);
        EXPECT_EQ(corner.At(r.left, r.top), corner.At(r.left - 2, r.top - 2))
            << std::hex << corner.At(r.left, r.top) << " at the corner of " << Text(r);
    }

    // Pen tool: the canvas catches input everywhere but over the bars.
    const POINT pen = ButtonCentre(bars[1], ToolbarCommand::Pen);
    tool->Click(pen);
    ASSERT_TRUE(WaitUntil([&] { return !tool->CanvasClickThrough(); }, 15s))
        << "pen mode left the canvas click-through";
    // The tool raised the canvas, then the bars; Wine's X11 driver restacks
    // them again from the X server's events (the canvas's style change among
    // them), so the order is only reported. What it is for, bars that take
    // their clicks over the canvas, is checked below.
    PrintBandOrder(*tool);
    // With the pen the ink-actions bar stands beside the tool bar and is cut out too.
    std::vector<HWND> penBars;
    EXPECT_TRUE(WaitUntil([&] { return (penBars = tool->VisibleBars()).size() == 4; }, 15s))
        << penBars.size() << " bars shown with the pen";
    UniqueRegion penExpected = ExpectedCanvasRegion(canvasRect, penBars);
    EXPECT_TRUE(WaitUntil([&] { return CanvasRegionIs(canvas, penExpected.get()); }, 15s));
    {
        UniqueRegion actual(::CreateRectRgn(0, 0, 0, 0));
        ASSERT_NE(::GetWindowRgn(canvas, actual.get()), ERROR);
        const POINT toolbarMid = Centre(toolbar);
        // Window coordinates equal screen ones: the canvas starts at the monitor's corner.
        EXPECT_FALSE(::PtInRegion(actual.get(), toolbar.left - 4, toolbarMid.y));
        EXPECT_TRUE(::PtInRegion(actual.get(), toolbar.left - 5, toolbarMid.y));
        EXPECT_FALSE(::PtInRegion(actual.get(), toolbarMid.x, toolbar.top - 4));
        EXPECT_TRUE(::PtInRegion(actual.get(), toolbarMid.x, toolbar.top - 5));
    }
    EXPECT_EQ(ClicksOf(*show).size(), 1u) << "the pen button click reached the show";

    // A stroke far from the bars is drawn on the canvas; the show gets nothing.
    const ScreenImage before = CaptureScreen();
    std::vector<POINT> stroke;
    for (int i = 0; i <= 30; ++i)
        stroke.push_back(POINT{600 + 20 * i, 700 - 5 * i});
    ASSERT_TRUE(tool->Drag(stroke)) << "the tool did not take the end of the stroke";
    // Beside a bar, within its 4-pixel margin: the hole lets the click through
    // to the show (Wine honours window-region hit-testing).
    const POINT besideToolbar{toolbar.left - 2, Centre(toolbar).y};
    tool->Click(besideToolbar);
    EXPECT_TRUE(WaitUntil([&] { return HasClickAt(*show, besideToolbar); }, 15s))
        << "a click in the margin around the tool bar did not reach the show";
    EXPECT_EQ(ClicksOf(*show).size(), 2u) << "the stroke reached the show";
    auto inked = [&] {
        const ScreenImage now = CaptureScreen();
        int changed = 0;
        for (const POINT& p : stroke)
            changed += now.At(p.x, p.y) != before.At(p.x, p.y) ? 1 : 0;
        return changed > static_cast<int>(stroke.size()) / 2;
    };
    EXPECT_TRUE(WaitUntil(inked, 15s)) << "no ink where the stroke went";
    Snap(L"overlay-pen-mode");

    // A click on a page bar reaches the bar and turns the page.
    const POINT next = ButtonCentre(bars[2], PageBarCommand::Next);
    tool->Click(next);
    EXPECT_TRUE(WaitUntil([&] { return show->Slide() == 2; }, 15s))
        << "the page bar did not get the click in pen mode; slide " << show->Slide();
    EXPECT_EQ(ClicksOf(*show).size(), 2u);

    // Back to the pointer: click-through again.
    const POINT pointer = ButtonCentre(bars[1], ToolbarCommand::Pointer);
    tool->Click(pointer);
    ASSERT_TRUE(WaitUntil([&] { return tool->CanvasClickThrough(); }, 15s));
    const POINT again{1200, 200};
    tool->Click(again);
    EXPECT_TRUE(WaitUntil([&] { return HasClickAt(*show, again); }, 15s));

    EXPECT_TRUE(tool->CloseByControlWindow());
    EXPECT_TRUE(show->End());
}

}  // namespace
}  // namespace tpt::test

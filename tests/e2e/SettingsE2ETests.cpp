// The settings window and the page-number prompt of the real program, driven
// from outside with real mouse and keyboard input: opened from the tray, by a
// second start and standalone; the theme colour reaching config.ini and the
// tool bar; the autostart check box and the Run value; the page number typed
// into the prompt reaching both page bars and the ink page; the program ended
// from the tray while either window is open; the icon in the executable.

#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "PageLabels.h"
#include "ToolHarness.h"
#include "common/Paint.h"
#include "common/WinHandles.h"
#include "support/FakeShow.h"
#include "support/PagePrompt.h"
#include "support/Screenshot.h"
#include "support/TestPaths.h"
#include "support/TestWindows.h"
#include "support/Wait.h"
#include "tool/overlay/PageBar.h"
#include "tool/overlay/Toolbar.h"

namespace tpt::test {
namespace {

using namespace std::chrono_literals;

constexpr wchar_t kSettingsClass[] = L"TamberPptToolSettings";
constexpr wchar_t kSettingsTitle[] = L"Tamber PPT tool 设置";
constexpr UINT kOpenSettings = 0x8015;

constexpr uint32_t kOrange = 0xFFFF8A1E;  // default theme, preset 橘
constexpr uint32_t kBlue = 0xFF2D7FF9;    // preset 蓝
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kEmptyBoxHovered = 0xFFEDEDF2;
// The theme presets in tile order: 橘 蓝 绿 红 紫.
constexpr uint32_t kPresets[] = {kOrange, kBlue, 0xFF28C76F, 0xFFFF3B30, 0xFF8B5CF6};
constexpr uint32_t kRed = 0xFFFF3B30;  // default pen colour

// Client points of the settings window (it has no frame: client = window).
constexpr POINT kSaveButton{458, 373};
constexpr POINT kCancelButton{350, 373};
constexpr POINT kCloseCross{514, 25};
constexpr POINT kAutostartRow{420, 280};
constexpr POINT kCheckBoxTop{44, 238};  // inside the box, clear of the tick
constexpr POINT kSaveFill{416, 360};    // the 保存 fill, clear of its text
POINT TileCentre(int index) {
    return POINT{54 + 50 * index, 122};
}

std::string N(const std::wstring& s) {
    return Narrow(s);
}

std::string Hex(uint32_t c) {
    char text[16];
    std::snprintf(text, sizeof(text), "%08X", static_cast<unsigned>(c));
    return text;
}

RECT WorkArea() {
    RECT work{0, 0, 0, 0};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

POINT ToScreen(HWND window, POINT client) {
    ::ClientToScreen(window, &client);
    return client;
}

// A click on a client point once the window's thread is idle (it may be busy
// hiding or destroying another window for a while under Wine).
void ClickClient(HWND window, POINT client) {
    WaitForIdle(window);
    ClickAt(ToScreen(window, client));
}

uint32_t ScreenPixel(POINT screen) {
    RECT r{screen.x, screen.y, screen.x + 1, screen.y + 1};
    return CaptureScreen(&r).At(screen.x, screen.y);
}

// Waits until a client pixel of the window is within tolerance of a colour.
bool ClientPixelBecomes(HWND window, POINT client, uint32_t color, uint32_t* seen) {
    return WaitUntil(
        [&] {
            *seen = ScreenPixel(ToScreen(window, client));
            return ColorDistance(*seen, color) <= 30;
        },
        5s);
}

bool BecomesForeground(HWND window) {
    return WaitUntil([&] { return ::GetForegroundWindow() == window; }, 5s);
}

bool Gone(HWND window, std::chrono::milliseconds timeout = 10s) {
    return WaitUntil([&] { return !::IsWindow(window); }, timeout);
}

void SaveWindowShot(HWND window, const wchar_t* name) {
    RECT r = WindowRectOf(window);
    InflateRect(&r, 8, 8);
    EXPECT_TRUE(SavePng(CaptureScreen(&r), ScreenshotPath(name))) << N(name);
}

// The tray menu opened as the shell does it; then a click on the first item
// (设置…) or the last (退出). The mouse, not the keyboard: a slide show may
// hold the keyboard.
bool ChooseFromTrayMenu(ToolRun& tool, bool exit, const wchar_t* shot = nullptr) {
    HWND menu = tool.OpenTrayMenu();
    if (!menu)
        return false;
    if (shot)
        SavePng(CaptureScreen(), ScreenshotPath(shot));
    // Three items and a separator: a fifth of the height from either edge is
    // well inside the first or the last item.
    const RECT r = WindowRectOf(menu);
    const int h = r.bottom - r.top;
    ClickAt(POINT{(r.left + r.right) / 2, exit ? r.bottom - h / 5 : r.top + h / 5});
    return true;
}

// The window has painted itself: the title band, and the ring in the theme
// colour beside the tile of the preset in use.
bool SettingsPainted(HWND window, int themePreset) {
    uint32_t seen = 0;
    return ClientPixelBecomes(window, POINT{270, 10}, 0xFFFAFAFC, &seen) &&
           ClientPixelBecomes(window, POINT{TileCentre(themePreset).x - 23, 122},
                              kPresets[themePreset], &seen);
}

// Without a notification area on the display Wine shows each icon in a small
// window of its own (explorer's); these are them.
std::vector<HWND> StandInTrayIcons() {
    std::vector<HWND> found;
    ::EnumWindows(
        [](HWND top, LPARAM param) -> BOOL {
            auto* list = reinterpret_cast<std::vector<HWND>*>(param);
            const wchar_t* cls = L"__winex11_tray_icon";
            if (WindowClass(top) == cls && ::IsWindowVisible(top))
                list->push_back(top);
            for (HWND child = ::FindWindowExW(top, nullptr, cls, nullptr); child;
                 child = ::FindWindowExW(top, child, cls, nullptr)) {
                if (::IsWindowVisible(child))
                    list->push_back(child);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

void ExpectSettingsWindowPlacement(HWND window) {
    EXPECT_EQ(WindowTitle(window), kSettingsTitle);
    EXPECT_TRUE(IsTopMost(window));
    const RECT r = WindowRectOf(window);
    const RECT work = WorkArea();
    EXPECT_EQ(r.right - r.left, 540);
    EXPECT_EQ(r.bottom - r.top, 420);
    EXPECT_EQ(r.left, work.left + (work.right - work.left - 540) / 2);
    EXPECT_EQ(r.top, work.top + (work.bottom - work.top - 420) / 2);
}

class SettingsE2E : public testing::Test {
  protected:
    void SetUp() override { DeleteRunValue(); }
    void TearDown() override {
        if (tool && tool->Process().Running()) {
            EXPECT_TRUE(tool->CloseByControlWindow());
        }
        if (show)
            show->End();
        DeleteRunValue();
    }
    void StartTwentySlideShowAndTool() {
        FakeShowOptions o;
        o.slides = 20;
        OverlayBars bars;
        const std::wstring error = StartShowAndTool(o, &show, &tool, &bars);
        ASSERT_TRUE(error.empty()) << N(error);
        leftBar = bars.left;
        toolbar = bars.toolbar;
        rightBar = bars.right;
        unit = bars.unit;
    }
    HWND WaitForSettings() { return WaitForTopLevelWindow(kSettingsClass, tool->Id(), 10s); }

    std::unique_ptr<FakeShow> show;
    std::unique_ptr<ToolRun> tool;
    HWND leftBar = nullptr;
    HWND toolbar = nullptr;
    HWND rightBar = nullptr;
    int unit = 0;
};

TEST_F(SettingsE2E, TrayMenuOpensSettingsAndSavingBlueRecolorsTheToolbar) {
    ASSERT_NO_FATAL_FAILURE(StartTwentySlideShowAndTool());
    uint32_t seen = 0;
    EXPECT_TRUE(WaitUntil(
        [&] {
            return ColorDistance(seen = ToolbarButtonFill(toolbar, ToolbarCommand::Pointer),
                                 kOrange) <= 30;
        },
        5s))
        << "lit tool button before: " << Hex(seen);
    std::vector<HWND> icons = StandInTrayIcons();
    ASSERT_FALSE(icons.empty()) << "Wine shows no notification-area icon";
    EXPECT_TRUE(WaitUntil([&] { return ShareOfColour(icons.front(), kOrange) > 0.3; }, 5s))
        << "the tray icon is not orange to begin with";

    ASSERT_TRUE(ChooseFromTrayMenu(*tool, false, L"settings-tray-menu"))
        << "the tray menu did not open";
    HWND settings = WaitForSettings();
    ASSERT_TRUE(settings) << "设置… opened no settings window";
    ExpectSettingsWindowPlacement(settings);
    ASSERT_TRUE(tool->WaitForIdle());
    EXPECT_TRUE(SettingsPainted(settings, 0));
    SaveWindowShot(settings, L"settings-opened");

    ClickClient(settings, TileCentre(1));
    // The pick is previewed at once (保存 takes the colour) but not written.
    EXPECT_TRUE(ClientPixelBecomes(settings, kSaveFill, kBlue, &seen)) << Hex(seen);
    SaveWindowShot(settings, L"settings-blue-picked");
    EXPECT_FALSE(tool->Ini(L"ui", L"theme")) << "written before 保存";

    ClickClient(settings, kSaveButton);
    ASSERT_TRUE(Gone(settings)) << "保存 did not close the window";
    EXPECT_TRUE(WaitUntil([&] { return tool->Ini(L"ui", L"theme") == L"FF2D7FF9"; }, 5s))
        << N(tool->Ini(L"ui", L"theme").value_or(L"<absent>"));
    EXPECT_TRUE(WaitUntil(
        [&] {
            return ColorDistance(seen = ToolbarButtonFill(toolbar, ToolbarCommand::Pointer),
                                 kBlue) <= 30;
        },
        5s))
        << "lit tool button after: " << Hex(seen);
    SavePng(CaptureScreen(), ScreenshotPath(L"settings-toolbar-blue"));
    // The tray icon is drawn anew in the new colour.
    EXPECT_TRUE(WaitUntil(
        [&] {
            for (HWND icon : StandInTrayIcons()) {
                if (ShareOfColour(icon, kBlue) > 0.3 && ShareOfColour(icon, kOrange) < 0.05)
                    return true;
            }
            return false;
        },
        10s))
        << "the tray icon kept its colour";
}

TEST_F(SettingsE2E, SettingsSwitchInASecondStartOpensTheResidentWindow) {
    tool = ToolRun::Start({});
    ASSERT_TRUE(tool);
    ASSERT_TRUE(tool->ControlWindow());
    ASSERT_TRUE(tool->WaitForIdle());

    auto second = ToolRun::Start({L"--settings"}, tool->AppData());
    ASSERT_TRUE(second);
    ASSERT_TRUE(second->Process().WaitForExit(15s));
    EXPECT_EQ(second->Process().ExitCode(), 0u);

    HWND settings = WaitForSettings();
    ASSERT_TRUE(settings) << "the resident copy opened no settings window";
    ExpectSettingsWindowPlacement(settings);
    ASSERT_TRUE(tool->WaitForIdle());
    EXPECT_TRUE(SettingsPainted(settings, 0));
    ClickClient(settings, TileCentre(2));  // 绿, then 关闭 discards it
    uint32_t seen = 0;
    EXPECT_TRUE(ClientPixelBecomes(settings, kSaveFill, kPresets[2], &seen)) << Hex(seen);
    ClickClient(settings, kCancelButton);
    ASSERT_TRUE(Gone(settings)) << "关闭 did not close the window";
    ASSERT_TRUE(tool->WaitForIdle());
    EXPECT_FALSE(tool->Ini(L"ui", L"theme")) << "关闭 wrote the settings";
    EXPECT_TRUE(tool->Process().Running());
}

// However it is asked for again (a posted request, the tray item, a second start with
// --settings), one settings window is open at a time.
TEST_F(SettingsE2E, EveryRequestWhileTheWindowIsOpenLeavesOneWindow) {
    tool = ToolRun::Start({});
    ASSERT_TRUE(tool);
    HWND control = tool->ControlWindow();
    ASSERT_TRUE(control);
    ASSERT_TRUE(WaitUntil([&] { return TrayIconPresent(control); }, 10s)) << "no tray icon";
    ASSERT_TRUE(tool->WaitForIdle());
    auto open = [&] { return WindowsOf(tool->Id(), kSettingsClass, false).size(); };

    ::PostMessageW(control, kOpenSettings, 0, 0);
    ::PostMessageW(control, kOpenSettings, 0, 0);
    HWND settings = WaitForSettings();
    ASSERT_TRUE(settings) << "the request opened no settings window";
    // Its marker comes after every message posted before it: the second request
    // has been taken once it is read.
    ASSERT_TRUE(tool->WaitForPointerEventsRead());
    ASSERT_TRUE(tool->WaitForIdle());
    EXPECT_EQ(open(), 1u) << "two posted requests";

    ASSERT_TRUE(ChooseFromTrayMenu(*tool, false));
    ASSERT_TRUE(tool->WaitForIdle());
    EXPECT_EQ(open(), 1u) << "the tray item";

    auto second = ToolRun::Start({L"--settings"}, tool->AppData());
    ASSERT_TRUE(second);
    ASSERT_TRUE(second->Process().WaitForExit(15s));
    EXPECT_EQ(second->Process().ExitCode(), 0u);
    ASSERT_TRUE(tool->WaitForIdle());
    EXPECT_EQ(open(), 1u) << "a second start";
    EXPECT_TRUE(::IsWindow(settings));

    // One 关闭 closes it, and no window was waiting behind it.
    ClickClient(settings, kCancelButton);
    ASSERT_TRUE(Gone(settings));
    ASSERT_TRUE(tool->WaitForIdle());
    EXPECT_EQ(open(), 0u);
    EXPECT_TRUE(tool->Process().Running());
}

TEST_F(SettingsE2E, StandaloneSettingsShowsOnlyTheWindowAndExitsWhenItCloses) {
    struct Case {
        const char* how;
        int tile;                           // preset picked first
        std::optional<std::wstring> theme;  // config.ini afterwards
    };
    const Case cases[] = {
        {"关闭", 2, std::nullopt},
        {"Escape", 3, std::nullopt},
        {"close cross", 4, std::nullopt},
        {"Enter", 4, L"FF8B5CF6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        auto run = ToolRun::Start({L"--settings"});
        ASSERT_TRUE(run);
        HWND settings = WaitForTopLevelWindow(kSettingsClass, run->Id(), 15s);
        ASSERT_TRUE(settings) << "no settings window";
        ExpectSettingsWindowPlacement(settings);
        // Nothing of the resident program: no control window (so no tray icon
        // either), no overlays.
        for (const wchar_t* cls : {kControlClass, kCanvasClass, kBarClass}) {
            EXPECT_FALSE(FindTopLevelWindow(cls, run->Id(), false)) << N(cls);
        }
        EXPECT_TRUE(WaitUntil([] { return StandInTrayIcons().empty(); }, 5s))
            << "a notification-area icon is shown";
        EXPECT_TRUE(SettingsPainted(settings, 0));
        if (std::string(c.how) == "关闭")
            SaveWindowShot(settings, L"settings-standalone");

        ClickClient(settings, TileCentre(c.tile));
        uint32_t seen = 0;
        EXPECT_TRUE(ClientPixelBecomes(settings, kSaveFill, kPresets[c.tile], &seen)) << Hex(seen);
        const std::string how = c.how;
        if (how == "关闭") {
            ClickClient(settings, kCancelButton);
        } else if (how == "close cross") {
            ClickClient(settings, kCloseCross);
        } else {
            ASSERT_TRUE(BecomesForeground(settings));
            ASSERT_TRUE(WaitForIdle(settings));
            PressKeys({static_cast<WORD>(how == "Escape" ? VK_ESCAPE : VK_RETURN)});
        }
        ASSERT_TRUE(run->Process().WaitForExit(15s)) << "still running after the window closed";
        EXPECT_EQ(run->Process().ExitCode(), 0u);
        EXPECT_EQ(run->Ini(L"ui", L"theme"), c.theme);
    }
}

TEST_F(SettingsE2E, AutostartCheckBoxRemovesAndRestoresTheRunValue) {
    tool = ToolRun::Start({});
    ASSERT_TRUE(tool);
    HWND control = tool->ControlWindow();
    ASSERT_TRUE(control);
    // A fresh profile's first start switched autostart on.
    ASSERT_TRUE(WaitUntil([&] { return ReadRunValue().has_value(); }, 10s));
    const std::wstring expected = L"\"" + ToolExePath() + L"\"";

    struct Step {
        uint32_t boxBefore;
        uint32_t boxAfter;
        bool registered;
        const wchar_t* recorded;
        const wchar_t* shot;
    };
    // An empty box under the mouse shows the hover fill.
    const Step steps[] = {{kOrange, kEmptyBoxHovered, false, L"0", L"settings-autostart-off"},
                          {kWhite, kOrange, true, L"1", L"settings-autostart-on"}};
    for (const Step& s : steps) {
        SCOPED_TRACE(N(s.recorded));
        ASSERT_TRUE(::PostMessageW(control, kOpenSettings, 0, 0));
        HWND settings = WaitForSettings();
        ASSERT_TRUE(settings) << "0x8015 opened no settings window";
        ASSERT_TRUE(tool->WaitForIdle());
        EXPECT_TRUE(SettingsPainted(settings, 0));
        uint32_t seen = 0;
        EXPECT_TRUE(ClientPixelBecomes(settings, kCheckBoxTop, s.boxBefore, &seen)) << Hex(seen);
        ClickClient(settings, kAutostartRow);
        EXPECT_TRUE(ClientPixelBecomes(settings, kCheckBoxTop, s.boxAfter, &seen)) << Hex(seen);
        SaveWindowShot(settings, s.shot);
        EXPECT_EQ(ReadRunValue().has_value(), !s.registered) << "changed before 保存";
        ClickClient(settings, kSaveButton);
        ASSERT_TRUE(Gone(settings));
        ASSERT_TRUE(tool->WaitForIdle());
        EXPECT_EQ(ReadRunValue().has_value(), s.registered);
        if (s.registered) {
            EXPECT_EQ(ReadRunValue().value_or(L""), expected);
        }
        EXPECT_EQ(tool->Ini(L"ui", L"autostart"), std::wstring(s.recorded));
        EXPECT_EQ(tool->Ini(L"ui", L"theme"), std::wstring(L"FFFF8A1E"))
            << "保存 writes the settings even without a colour change";
    }
}

// ---- The page-number prompt --------------------------------------------------

using PromptControls = PagePromptControls;

// The text of a control of another process (WM_GETTEXT is carried across).
std::wstring ControlText(HWND control) {
    wchar_t text[128] = {};
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(control, WM_GETTEXT, 128, reinterpret_cast<LPARAM>(text), SMTO_NORMAL,
                          5000, &result);
    return text;
}

// Whether the window has a close box in its caption: the window is asked
// what lies under the points of its caption row.
bool HasCloseBox(HWND window) {
    const RECT r = WindowRectOf(window);
    const int y = r.top + ::GetSystemMetrics(SM_CYDLGFRAME) + ::GetSystemMetrics(SM_CYCAPTION) / 2;
    for (int x = r.right - 2; x > (r.left + r.right) / 2; --x) {
        DWORD_PTR hit = 0;
        if (::SendMessageTimeoutW(window, WM_NCHITTEST, 0, MAKELPARAM(x, y), SMTO_NORMAL, 2000,
                                  &hit) &&
            hit == HTCLOSE) {
            return true;
        }
    }
    return false;
}

// A straight stroke across the left half of the slide, clear of the bars.
// Straight, because a busy tool (a loaded machine, Wine hiding a window)
// merges queued mouse moves, and a merged stretch of a straight drag still
// lies on the line.
std::vector<POINT> StrokePath(int y) {
    std::vector<POINT> points;
    for (int i = 0; i <= 50; ++i)
        points.push_back(POINT{200 + 10 * i, y});
    return points;
}

bool InkShows(const std::vector<POINT>& path) {
    return WaitUntil([&] { return CoveredFraction(path, kRed) > 0.8; }, 5s);
}
bool InkGone(const std::vector<POINT>& path) {
    return WaitUntil([&] { return CoveredFraction(path, kRed) < 0.05; }, 5s);
}

class PromptE2E : public SettingsE2E {
  protected:
    void SetUp() override {
        SettingsE2E::SetUp();
        ASSERT_NO_FATAL_FAILURE(StartTwentySlideShowAndTool());
        const RECT monitor = WindowRectOf(show->Window());
        reference.emplace(monitor.bottom - monitor.top, 96);
        ASSERT_TRUE(reference->ok());
        ASSERT_EQ(reference->Drawn(1, 0).Height(), unit) << "the reference bar has another size";
    }

    POINT LabelCentre(HWND bar) {
        const RECT r = WindowRectOf(bar);
        const BarLayout layout = ComputePageBarLayout(unit);
        if (const Button* b = FindPageBarButton(layout, PageBarCommand::Label))
            return POINT{r.left + (b->rect.left + b->rect.right) / 2,
                         r.top + (b->rect.top + b->rect.bottom) / 2};
        ADD_FAILURE() << "no page label";
        return POINT{r.left, r.top};
    }

    // Clicks the page label of a bar and checks the prompt that opens: its
    // title, place, and the field focused with the offered page selected.
    PromptControls OpenPrompt(HWND bar, const std::wstring& offered) {
        tool->Click(LabelCentre(bar));
        HWND prompt = WaitForTopLevelWindow(kPagePromptClass, tool->Id(), 10s);
        if (!prompt) {
            ADD_FAILURE() << "the page label opened no prompt";
            return {};
        }
        PromptControls c = PagePromptControlsOf(prompt);
        EXPECT_EQ(WindowTitle(prompt), L"校正页码");
        EXPECT_TRUE(IsTopMost(prompt));
        const RECT r = WindowRectOf(prompt);
        const RECT work = WorkArea();
        EXPECT_GE(r.right - r.left, 356);
        EXPECT_GE(r.bottom - r.top, 140);
        EXPECT_EQ(r.left, work.left + (work.right - work.left - (r.right - r.left)) / 2);
        EXPECT_EQ(r.top, work.top + (work.bottom - work.top - (r.bottom - r.top)) / 2);
        if (!c.edit || !c.ok || !c.cancel || !c.label) {
            ADD_FAILURE() << "the prompt lacks a control";
            return c;
        }
        EXPECT_EQ(ControlText(c.label), L"当前幻灯片是第几页？（COM 读不到页码时用它校正）");
        EXPECT_EQ(ControlText(c.ok), L"确定");
        EXPECT_EQ(ControlText(c.cancel), L"取消");
        EXPECT_EQ(ControlText(c.edit), offered);
        DWORD_PTR selection = 0;
        ::SendMessageTimeoutW(c.edit, EM_GETSEL, 0, 0, SMTO_NORMAL, 5000, &selection);
        EXPECT_EQ(LOWORD(selection), 0u);
        EXPECT_EQ(HIWORD(selection), offered.size()) << "the offered page is not selected";
        GUITHREADINFO info{};
        info.cbSize = sizeof(info);
        EXPECT_TRUE(WaitUntil(
            [&] {
                return ::GetGUIThreadInfo(::GetWindowThreadProcessId(prompt, nullptr), &info) &&
                       info.hwndFocus == c.edit;
            },
            5s))
            << "the field does not have the focus";
        EXPECT_TRUE(BecomesForeground(prompt));
        EXPECT_TRUE(tool->WaitForIdle());
        return c;
    }

    void Type(const PromptControls& c, const std::wstring& digits) {
        for (wchar_t d : digits)
            PressKeys({static_cast<WORD>(d)});
        EXPECT_TRUE(WaitUntil([&] { return ControlText(c.edit) == digits; }, 5s))
            << "the field holds " << N(ControlText(c.edit));
    }

    // The prompt is gone and the tool's user-interface thread is free again
    // (Wine takes a while to destroy a captioned window).
    void ExpectClosed(const PromptControls& c) {
        EXPECT_TRUE(Gone(c.window)) << "the prompt stayed open";
        EXPECT_TRUE(tool->WaitForIdle());
    }

    void SetPage(HWND bar, const std::wstring& offered, const std::wstring& digits) {
        PromptControls c = OpenPrompt(bar, offered);
        ASSERT_TRUE(c.ok);
        Type(c, digits);
        tool->Click(CentreOf(c.ok));
        ExpectClosed(c);
    }

    // Pixels of a whole bar that may differ from the reference (compositor
    // rounding at glyph edges); a different digit differs in far more.
    static constexpr int kBarTolerance = 8;

    // Both page bars, as a whole, show what a page bar shows for this page
    // with no count.
    void ExpectBarsShow(int page) {
        const PageBar& expected = reference->Drawn(page, 0);
        for (HWND bar : {leftBar, rightBar}) {
            int mismatches = 0;
            auto differs = [&] {
                mismatches = BarDifference(bar, expected);
                return mismatches < 0 || mismatches > kBarTolerance;
            };
            // It must also stay so across the next reports of the poller
            // (every 400 ms), which show the tool's own page again.
            const bool same = WaitUntil([&] { return !differs(); }, 5s) && !WaitUntil(differs, 1s);
            const wchar_t* side = bar == leftBar ? L"left" : L"right";
            std::printf("  %s bar vs %s: %d pixels differ\n", N(side).c_str(),
                        N(PageLabelText(page, 0)).c_str(), mismatches);
            EXPECT_TRUE(same) << N(side) << " bar differs from " << N(PageLabelText(page, 0))
                              << " in " << mismatches << " pixels";
            if (!same) {
                const RECT r = WindowRectOf(bar);
                SavePng(CaptureScreen(&r),
                        ScreenshotPath(std::wstring(L"prompt-mismatch-") + side));
            }
        }
    }

    void SelectPen() {
        const ToolbarLayout layout = ComputeToolbarLayout(unit);
        if (const Button* b = FindToolbarButton(layout, ToolbarCommand::Pen))
            tool->Click(CentreOf(toolbar, &b->rect));
        ASSERT_TRUE(WaitUntil([&] { return !tool->CanvasClickThrough(); }, 15s))
            << "the pen did not take the canvas";
    }

    void Draw(const std::vector<POINT>& path) {
        ASSERT_TRUE(tool->Drag(path)) << "the tool did not take the end of the stroke";
        const bool shown = InkShows(path);
        if (!shown)
            SavePng(CaptureScreen(), ScreenshotPath(L"prompt-no-ink"));
        ASSERT_TRUE(shown) << "no ink along the path";
    }

    std::optional<ReferencePageBar> reference;
};

TEST_F(PromptE2E, TypedPageShowsOnBothBarsAndCarriesTheInk) {
    ExpectBarsShow(1);

    PromptControls c = OpenPrompt(leftBar, L"1");
    ASSERT_TRUE(c.ok);
    SaveWindowShot(c.window, L"prompt-opened");
    RECT client{}, ok = WindowRectOf(c.ok);
    ::GetClientRect(c.window, &client);
    ::MapWindowPoints(nullptr, c.window, reinterpret_cast<POINT*>(&ok), 2);
    std::printf("  prompt client area %ld x %ld; 确定 spans client rows %ld to %ld\n", client.right,
                client.bottom, ok.top, ok.bottom);
    Type(c, L"12");
    SaveWindowShot(c.window, L"prompt-typed-12");
    tool->Click(CentreOf(c.ok));
    ExpectClosed(c);
    ExpectBarsShow(12);
    SavePng(CaptureScreen(), ScreenshotPath(L"prompt-bars-page-12"));
    // The comparison tells 12 from its neighbour.
    for (HWND bar : {leftBar, rightBar}) {
        const int apart = BarDifference(bar, reference->Drawn(11, 0));
        std::printf("  第 12 页 shown, differing from 第 11 页 in %d pixels\n", apart);
        EXPECT_GT(apart, 20) << "a bar also passes for 第 11 页";
    }

    // Ink drawn now belongs to page 12: it goes with page 1 and comes back with 12.
    ASSERT_NO_FATAL_FAILURE(SelectPen());
    const auto path = StrokePath(600);
    ASSERT_NO_FATAL_FAILURE(Draw(path));
    ASSERT_NO_FATAL_FAILURE(SetPage(rightBar, L"12", L"1"));
    EXPECT_TRUE(InkGone(path)) << "page 12 ink still shown on page 1";
    ExpectBarsShow(1);
    ASSERT_NO_FATAL_FAILURE(SetPage(leftBar, L"1", L"12"));
    EXPECT_TRUE(InkShows(path)) << "page 12 ink did not come back";
    EXPECT_EQ(show->Slide(), 1) << "the prompt turned the show";
}

TEST_F(PromptE2E, CancelAndClosingThePromptChangeNothing) {
    ASSERT_NO_FATAL_FAILURE(SelectPen());
    const auto path = StrokePath(600);
    ASSERT_NO_FATAL_FAILURE(Draw(path));
    // Without automation the first report (0, 0) shows the local page 1.
    ExpectBarsShow(1);

    const char* ways[] = {"取消", "close box", "Alt+F4"};
    for (const char* way : ways) {
        SCOPED_TRACE(way);
        PromptControls c = OpenPrompt(leftBar, L"1");
        ASSERT_TRUE(c.ok);
        Type(c, L"7");
        const std::string w = way;
        if (w == "取消") {
            tool->Click(CentreOf(c.cancel));
        } else if (w == "close box") {
            // Wine leaves the caption of a captioned window to the window
            // manager, and there is none here: the box is not on the screen.
            // What a click on it sends is sent instead.
            ASSERT_TRUE(HasCloseBox(c.window)) << "no close box in the caption";
            ::PostMessageW(c.window, WM_SYSCOMMAND, SC_CLOSE, 0);
        } else {
            PressChord({VK_MENU, VK_F4});
        }
        ExpectClosed(c);
        EXPECT_TRUE(InkShows(path)) << "page 1 ink went away";
        ExpectBarsShow(1);
    }
    SavePng(CaptureScreen(), ScreenshotPath(L"prompt-cancelled"));
}

// ---- Ending the program while a window of its own loop is open --------------

// After 退出: the program ends by itself with 0. Destroying the open window
// and the overlays takes Wine a few seconds each without a window manager.
void ExpectEndsWithZero(ToolRun& tool) {
    const auto chosen = std::chrono::steady_clock::now();
    ASSERT_TRUE(tool.Process().WaitForExit(60s)) << "退出 did not end the program";
    std::printf("  ended %lld ms after 退出\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - chosen)
                                           .count()));
    EXPECT_EQ(tool.Process().ExitCode(), 0u);
}

TEST_F(SettingsE2E, TrayExitWhileTheSettingsWindowIsOpenEndsWithZero) {
    tool = ToolRun::Start({});
    ASSERT_TRUE(tool);
    HWND control = tool->ControlWindow();
    ASSERT_TRUE(control);
    ASSERT_TRUE(WaitUntil([&] { return TrayIconPresent(control); }, 10s)) << "no tray icon";
    ASSERT_TRUE(ChooseFromTrayMenu(*tool, false));
    HWND settings = WaitForSettings();
    ASSERT_TRUE(settings);
    ASSERT_TRUE(tool->WaitForIdle());
    ClickClient(settings, TileCentre(3));  // 红, previewed only
    uint32_t seen = 0;
    EXPECT_TRUE(ClientPixelBecomes(settings, kSaveFill, kPresets[3], &seen)) << Hex(seen);

    ASSERT_TRUE(ChooseFromTrayMenu(*tool, true)) << "no tray menu over the settings window";
    ExpectEndsWithZero(*tool);
    EXPECT_FALSE(tool->Ini(L"ui", L"theme")) << "quitting saved the picked colour";
    EXPECT_FALSE(TrayIconPresent(control));
}

TEST_F(SettingsE2E, TrayExitWhileThePromptIsOpenEndsWithZero) {
    tool = ToolRun::Start({L"--force"});
    ASSERT_TRUE(tool);
    ASSERT_TRUE(tool->WaitForOverlays(true, 10s));
    HWND bar = tool->VisibleBars().front();
    const int u = WindowRectOf(bar).bottom - WindowRectOf(bar).top;
    const BarLayout layout = ComputePageBarLayout(u);
    if (const Button* b = FindPageBarButton(layout, PageBarCommand::Label))
        tool->Click(CentreOf(bar, &b->rect));
    HWND prompt = WaitForTopLevelWindow(kPagePromptClass, tool->Id(), 10s);
    if (!prompt)
        SavePng(CaptureScreen(), ScreenshotPath(L"prompt-not-opened"));
    ASSERT_TRUE(prompt) << "the page label opened no prompt";
    ASSERT_TRUE(tool->WaitForIdle());

    ASSERT_TRUE(ChooseFromTrayMenu(*tool, true)) << "no tray menu";
    ExpectEndsWithZero(*tool);
}

// ---- The application icon ------------------------------------------------------

#pragma pack(push, 2)
struct GroupIconEntry {
    BYTE width;
    BYTE height;
    BYTE colorCount;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytesInRes;
    WORD id;
};
struct GroupIconHeader {
    WORD reserved;
    WORD type;
    WORD count;
};
#pragma pack(pop)

TEST(AppIconE2E, ExecutableCarriesTenThirtyTwoBitSizes) {
    UniqueModule module(::LoadLibraryExW(
        ToolExePath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    ASSERT_TRUE(module) << "cannot open " << N(ToolExePath());

    std::vector<std::wstring> names;  // "#<id>" for numbered groups
    ::EnumResourceNamesW(
        module.get(), RT_GROUP_ICON,
        [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param) -> BOOL {
            auto* list = reinterpret_cast<std::vector<std::wstring>*>(param);
            list->push_back(IS_INTRESOURCE(name)
                                ? L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(name))
                                : std::wstring(name));
            return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&names));
    ASSERT_EQ(names.size(), 1u) << "one application icon";
    // "#1" is how resource functions take a numbered name too.
    HRSRC group = ::FindResourceW(module.get(), names[0].c_str(), RT_GROUP_ICON);
    ASSERT_TRUE(group);
    const DWORD size = ::SizeofResource(module.get(), group);
    const auto* bytes =
        static_cast<const BYTE*>(::LockResource(::LoadResource(module.get(), group)));
    ASSERT_TRUE(bytes);
    ASSERT_GE(size, sizeof(GroupIconHeader));
    GroupIconHeader header;
    std::memcpy(&header, bytes, sizeof(header));
    EXPECT_EQ(header.type, 1) << "not an icon group";
    ASSERT_EQ(size, sizeof(GroupIconHeader) + header.count * sizeof(GroupIconEntry));

    std::vector<int> sizes;
    for (WORD i = 0; i < header.count; ++i) {
        GroupIconEntry e;
        std::memcpy(&e, bytes + sizeof(header) + i * sizeof(GroupIconEntry), sizeof(e));
        const int w = e.width ? e.width : 256;
        const int h = e.height ? e.height : 256;
        SCOPED_TRACE(w);
        sizes.push_back(w);
        EXPECT_EQ(w, h);
        EXPECT_EQ(e.bitCount, 32);
        EXPECT_EQ(e.planes, 1);
        HRSRC image = ::FindResourceW(module.get(), MAKEINTRESOURCEW(e.id), RT_ICON);
        ASSERT_TRUE(image) << "the group names a missing image";
        EXPECT_EQ(::SizeofResource(module.get(), image), e.bytesInRes);
    }
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<int>{16, 20, 24, 32, 40, 48, 64, 96, 128, 256}));

    for (int s : sizes) {
        SCOPED_TRACE(s);
        UniqueIcon icon(static_cast<HICON>(
            ::LoadImageW(module.get(), names[0].c_str(), IMAGE_ICON, s, s, LR_DEFAULTCOLOR)));
        ASSERT_TRUE(icon);
        ICONINFO info{};
        ASSERT_TRUE(::GetIconInfo(icon.get(), &info));
        UniqueBitmap color(info.hbmColor);
        UniqueBitmap mask(info.hbmMask);
        ASSERT_TRUE(color) << "a monochrome image";
        BITMAP bm{};
        ASSERT_TRUE(::GetObjectW(color.get(), sizeof(bm), &bm));
        EXPECT_EQ(bm.bmWidth, s);
        EXPECT_EQ(bm.bmHeight, s);

        // Its colour is the default theme: most opaque pixels are that orange.
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = s;
        bi.bmiHeader.biHeight = -s;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        std::vector<uint32_t> pixels(static_cast<size_t>(s) * s);
        WindowDc screen(nullptr);
        ASSERT_EQ(::GetDIBits(screen.get(), color.get(), 0, s, pixels.data(), &bi, DIB_RGB_COLORS),
                  s);
        int opaque = 0, orange = 0;
        for (uint32_t p : pixels) {
            if ((p >> 24) != 0xFF)
                continue;
            ++opaque;
            if (ColorDistance(p, kOrange) <= 24)
                ++orange;
        }
        EXPECT_GT(opaque, s * s / 3) << "mostly transparent";
        EXPECT_GT(orange * 2, opaque) << "not the orange design";
    }
}

}  // namespace
}  // namespace tpt::test

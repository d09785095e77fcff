// The real settings window, driven from inside its own message loop by a
// thread timer (see RunWithScript), or by real input from a second thread.
// The colour dialog and the autostart warning are either answered through
// CurrentSettingsDialogServices() (the window's seam for its two modal
// pieces) or, in the tests that say so, shown for real and answered by
// finding the dialog on screen.
#include <gtest/gtest.h>

#include <aclapi.h>
#include <sddl.h>

#include <atomic>
#include <thread>

#include "Canvas32.h"
#include "LockedMachineRunKey.h"
#include "ServicesOverride.h"
#include "WindowScript.h"
#include "common/Autostart.h"
#include "common/Settings.h"
#include "common/WinHandles.h"
#include "support/AppData.h"
#include "support/DpiAwareness.h"
#include "support/RunValue.h"
#include "support/Screenshot.h"
#include "support/Wait.h"
#include "tool/settings/SettingsWindow.h"

namespace tpt {
namespace {

using test::Click;
using test::DeleteRunValue;
using test::FindSettingsWindow;
using test::Hex;
using test::MoveTo;
using test::Near;
using test::PressKey;
using test::RunValueBackup;
using test::RunWithScript;
using test::ScriptStep;
using test::ServicesOverride;
using test::TempAppData;

// Theme colours are 0xAARRGGBB with full alpha. The colour dialog works with COLORREF, which holds
// the bytes the other way round: kBlue is RGB(0x2D, 0x7F, 0xF9) there, or 0x00F97F2D.
constexpr uint32_t kBlue = 0xFF2D7FF9;
constexpr uint32_t kRed = 0xFFFF3B30;
constexpr uint32_t kPurple = 0xFF8B5CF6;
// Points of the layout used by the steps.
constexpr POINT kRedTile{204, 122};
// All points are client coordinates in the 540 by 420 window. It has no frame, so the same numbers
// also serve as offsets from its top left corner on the screen.
constexpr POINT kPurpleTile{254, 122};
constexpr POINT kCustomTile{454, 122};
constexpr POINT kAutostartRow{300, 250};
constexpr POINT kSaveButton{458, 373};
constexpr POINT kCancelButton{350, 373};
constexpr POINT kCross{514, 25};
constexpr POINT kEmptySpot{240, 372};  // between the palm switch and 取消

// Gives each test its own settings object and config folder, and dialog services that fail the
// test when they are called without having been replaced.
class SettingsWindowTest : public testing::Test {
  protected:
    void SetUp() override {
        // The theme colour is process-wide and the window previews picks into it. It is saved here
        // and put back in TearDown so that one test's pick does not reach the next.
        savedTheme_ = ThemeColor();
        settings.themeColor = kBlue;
        // The tests start with autostart off unless they set it up.
        DeleteRunValue(HKEY_CURRENT_USER);
        // The machine-wide value has to go too, because it alone is enough to open the window with
        // the autostart box ticked.
        DeleteRunValue(HKEY_LOCAL_MACHINE);
        // Nothing may pop up and wait for a person unless a test asks for it.
        services.services().chooseColor = [](HWND, COLORREF, COLORREF*, COLORREF&) {
            // Returning false reads as a cancelled dialog, so the script can run on to its end
            // while the failure is already recorded.
            ADD_FAILURE() << "unexpected colour dialog";
            return false;
        };
        services.services().showAutostartWarning = [](HWND) {
            ADD_FAILURE() << "unexpected autostart warning";
        };
    }
    // Runs before the fixture's members are destroyed. A window left open would also be found by
    // FindSettingsWindow() in the next test, so it is reported here, in the test that caused it.
    void TearDown() override {
        SetThemeColor(savedTheme_);
        EXPECT_EQ(FindSettingsWindow(), nullptr) << "a settings window was left open";
    }

    // Blocks until the settings window has closed, with the steps running on this same thread from
    // inside the window's loop. Steps may therefore capture the test's locals by reference. A save
    // changes the fixture's `settings` object, which the tests compare afterwards.
    SettingsResult Run(std::vector<ScriptStep> steps) {
        SettingsResult result;
        const auto outcome =
            RunWithScript([&] { result = RunSettingsWindow(nullptr, settings); }, std::move(steps));
        // Without this check, expectations inside a step that was never reached would go unnoticed
        // and the test would pass.
        EXPECT_TRUE(outcome.finished) << "not every step ran";
        EXPECT_FALSE(outcome.timedOut) << "the window did not close in time";
        return result;
    }

    // The step answers false while there is no window yet, which asks for it to be tried again
    // later. The point is captured by value because the step runs long after this call has
    // returned.
    static ScriptStep ClickAt(POINT p) {
        return [p](HWND w) {
            if (!w)
                return false;
            Click(w, p.x, p.y);
            return true;
        };
    }
    // Waits for the window as ClickAt does. Enter and Escape close the window, so a step made here
    // goes last in a script.
    static ScriptStep Key(WPARAM key) {
        return [key](HWND w) {
            if (!w)
                return false;
            PressKey(w, key);
            return true;
        };
    }

    // Members are constructed in this order before SetUp and destroyed in reverse after TearDown.
    // So runValues already exists when SetUp deletes the registry values, and it outlives the
    // others.
    RunValueBackup runValues;
    TempAppData appData;
    ServicesOverride services;
    Settings settings;

  private:
    uint32_t savedTheme_ = 0;
};

// The screen shows the window once its paint has been flushed: wait for a
// known pixel, then keep the picture.
ScriptStep CaptureWhen(int x, int y, uint32_t color, const wchar_t* name,
                       test::ScreenImage* out = nullptr) {
    // Everything is captured by copy, including the pointer `out`, so the picture it points to
    // must outlive the script. The tests declare it before calling Run.
    return [=](HWND w) {
        if (!w)
            return false;
        ::RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        RECT rect{};
        ::GetWindowRect(w, &rect);
        // The picture is addressed in screen coordinates, hence the added window corner below:
        // with the window at 690,310, the probe 250,25 is read at 940,335.
        test::ScreenImage picture = test::CaptureScreen(&rect);
        // An empty capture and a wrong colour are both treated as "not yet". If the colour never
        // appears, the step never succeeds and Run reports an unfinished script.
        if (picture.pixels.empty() || !Near(picture.At(rect.left + x, rect.top + y), color, 2))
            return false;
        EXPECT_TRUE(test::SavePng(picture, test::ScreenshotPath(name))) << "screenshot not saved";
        // The picture is handed over last, since moving it leaves nothing for SavePng to write.
        if (out)
            *out = std::move(picture);
        return true;
    };
}

// A pixel of a window's picture, in window coordinates.
uint32_t PixelOf(const test::ScreenImage& shot, int x, int y) {
    // The picture's left and top are the window's screen position at the time of the capture, so
    // the result stays right even if the window has moved since.
    return shot.At(shot.left + x, shot.top + y);
}

std::wstring ClassOf(HWND window) {
    // Zeroed so that a failed call gives an empty string, which matches none of the class names
    // compared here.
    wchar_t name[128] = {};
    ::GetClassNameW(window, name, 128);
    return name;
}

TEST_F(SettingsWindowTest, OpensCentredTopMostBorderlessAndPainted) {
    test::ScreenImage shot;
    const SettingsResult result = Run({
        [](HWND w) {
            if (!w)
                return false;
            RECT work{};
            ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
            RECT rect{};
            ::GetWindowRect(w, &rect);
            // Centred in the work area, which leaves out the taskbar, and not in the whole screen.
            // With a work area of 1920 by 1040 the corner is at (1920 - 540) / 2 = 690 and (1040 -
            // 420) / 2 = 310.
            EXPECT_EQ(rect.left, work.left + (work.right - work.left - 540) / 2);
            EXPECT_EQ(rect.top, work.top + (work.bottom - work.top - 420) / 2);
            EXPECT_EQ(rect.right - rect.left, 540);
            EXPECT_EQ(rect.bottom - rect.top, 420);
            RECT client{};
            ::GetClientRect(w, &client);
            // A client area as large as the window itself shows that the system draws neither
            // border nor caption.
            EXPECT_EQ(client.right, 540) << "no frame";
            EXPECT_EQ(client.bottom, 420) << "no frame";
            wchar_t title[64] = {};
            ::GetWindowTextW(w, title, 64);
            EXPECT_STREQ(title, L"Tamber PPT tool 设置");
            EXPECT_EQ(ClassOf(w), L"TamberPptToolSettings");
            EXPECT_TRUE(::GetWindowLongPtrW(w, GWL_STYLE) & WS_POPUP);
            // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME. The masked value is zero
            // only if both are clear, so a thin border alone would fail here too.
            EXPECT_FALSE(::GetWindowLongPtrW(w, GWL_STYLE) & WS_CAPTION);
            EXPECT_TRUE(::GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TOPMOST);
            EXPECT_TRUE(::IsWindowVisible(w));
            return true;
        },
        CaptureWhen(250, 25, 0xFFFAFAFC, L"settings-blue", &shot),
        [&](HWND w) {
            if (!w)
                return false;
            EXPECT_TRUE(Near(PixelOf(shot, 5, 100), 0xFFF3F3F6, 2)) << Hex(PixelOf(shot, 5, 100));
            // 104,99 is on the ring around the blue tile, 23 pixels above the line of the tile
            // points. 415,360 is inside the save button, which is filled with the theme colour.
            EXPECT_TRUE(Near(PixelOf(shot, 104, 99), kBlue, 3)) << Hex(PixelOf(shot, 104, 99));
            EXPECT_TRUE(Near(PixelOf(shot, 415, 360), kBlue, 2)) << Hex(PixelOf(shot, 415, 360));
            PressKey(w, VK_ESCAPE);
            return true;
        },
    });
    EXPECT_FALSE(result.themeChanged);
    EXPECT_FALSE(result.autostartChanged);
    // Opening and leaving the window must not create the file, not even with default values.
    EXPECT_FALSE(appData.ConfigExists());
}

// The program is per-monitor DPI aware; this window's layout is in 96-DPI
// pixels, so it is made DPI-unaware and the system scales it.
TEST_F(SettingsWindowTest, IsMadeDpiUnawareInAPerMonitorAwareProgram) {
    // Set before Run because a window takes its DPI awareness from its thread when it is created.
    // In a test process that is itself unaware, the check below would pass without the window
    // doing anything for it.
    test::PerMonitorAwareThread perMonitor;
    if (!perMonitor.Ok())
        GTEST_SKIP() << "this system has no per-thread DPI awareness";
    Run({
        [](HWND w) {
            if (!w)
                return false;
            EXPECT_TRUE(test::IsDpiUnawareWindow(w));
            PressKey(w, VK_ESCAPE);
            return true;
        },
    });
}

TEST_F(SettingsWindowTest, TitleBandDragsExceptOnTheCrossAndItemsShowTheHand) {
    Run({
        [](HWND w) {
            if (!w)
                return false;
            struct HitCase {
                int x, y;
                LRESULT expected;
            };
            // The band is the top 50 rows: y = 49 is caption and y = 50 is client. The cross is
            // cut out of it so that it gets ordinary clicks. kEmptySpot is client area as well,
            // although the window can be dragged from there.
            const HitCase cases[] = {{250, 25, HTCAPTION}, {5, 49, HTCAPTION},
                                     {491, 10, HTCAPTION}, {kCross.x, kCross.y, HTCLIENT},
                                     {5, 50, HTCLIENT},    {kEmptySpot.x, kEmptySpot.y, HTCLIENT},
                                     {458, 373, HTCLIENT}};
            for (const HitCase& c : cases) {
                // WM_NCHITTEST carries screen coordinates, unlike the mouse messages for the
                // client area.
                POINT screen{c.x, c.y};
                ::ClientToScreen(w, &screen);
                EXPECT_EQ(::SendMessageW(w, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y)),
                          c.expected)
                    << c.x << "," << c.y;
            }
            // With a null instance these are the system's shared cursors, so the handles can be
            // compared directly with what GetCursor() returns.
            const HCURSOR hand = ::LoadCursorW(nullptr, IDC_HAND);
            const HCURSOR arrow = ::LoadCursorW(nullptr, IDC_ARROW);
            const POINT items[] = {kSaveButton, kCancelButton, kCross,     kAutostartRow,
                                   kRedTile,    {54, 155},     kCustomTile};
            for (POINT p : items) {
                // The move has to come first: WM_SETCURSOR carries no position, so the window must
                // already know which item the pointer is on.
                MoveTo(w, p.x, p.y);
                ::SendMessageW(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(w),
                               MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
                EXPECT_EQ(::GetCursor(), hand) << p.x << "," << p.y;
            }
            // Checked after the items, while the hand is still set, so the arrow shows that
            // leaving an item really changes the cursor back.
            MoveTo(w, kEmptySpot.x, kEmptySpot.y);
            ::SendMessageW(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(w),
                           MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
            EXPECT_EQ(::GetCursor(), arrow);
            PressKey(w, VK_ESCAPE);
            return true;
        },
    });
}

TEST_F(SettingsWindowTest, EscapeAfterPickingRedWritesNothingAndRestoresTheColour) {
    const SettingsResult result = Run({
        ClickAt(kRedTile),
        [&](HWND w) {
            // Two states are kept apart while the window is open: the process-wide colour follows
            // the pick at once, and the caller's settings change only on a save.
            EXPECT_EQ(ThemeColor(), kRed) << "the pick is previewed process-wide";
            EXPECT_EQ(settings.themeColor, kBlue);
            PressKey(w, VK_ESCAPE);
            return true;
        },
    });
    EXPECT_FALSE(result.themeChanged);
    EXPECT_FALSE(result.autostartChanged);
    // Cancelling has to undo the preview as well, or the rest of the program would go on using a
    // colour that was never saved.
    EXPECT_EQ(ThemeColor(), kBlue);
    EXPECT_EQ(settings.themeColor, kBlue);
    EXPECT_FALSE(appData.ConfigExists());
}

TEST_F(SettingsWindowTest, EnterAfterPickingPurpleSavesTheThemeAndKeepsTheFilesOtherKeys) {
    settings.penColor = 0xFF112233;
    settings.keyMode = 0;
    // What another process (a --keymode start) wrote after this one loaded the file.
    ASSERT_TRUE(test::WriteConfigValue(appData.Folder(), L"page", L"keymode", L"1"));
    ASSERT_TRUE(test::WriteConfigValue(appData.Folder(), L"pen", L"color", L"FF445566"));
    const SettingsResult result = Run({ClickAt(kPurpleTile), Key(VK_RETURN)});
    // The pen colour and key mode in memory differ on purpose from those in the file. After the
    // save the file still holds its own FF445566 and 1, so a save must not write back the whole
    // settings object.
    EXPECT_TRUE(result.themeChanged);
    EXPECT_FALSE(result.autostartChanged);
    EXPECT_EQ(settings.themeColor, kPurple);
    EXPECT_EQ(ThemeColor(), kPurple);
    EXPECT_EQ(appData.Ini(L"ui", L"theme"), L"FF8B5CF6");
    EXPECT_EQ(appData.Ini(L"pen", L"color"), L"FF445566");
    // The file had no ratio key before and gets none now. The same goes for autostart, which was
    // not toggled.
    EXPECT_EQ(appData.Ini(L"pen", L"ratio"), std::nullopt);
    EXPECT_EQ(appData.Ini(L"page", L"keymode"), L"1");
    EXPECT_EQ(appData.Ini(L"ui", L"autostart"), std::nullopt);
}

// One way of closing the window: the clicks in order, the last of which closes it, and whether the
// picked colour is expected to be kept.
struct ButtonCase {
    const char* what;
    std::vector<POINT> clicks;
    bool saved;
};

TEST_F(SettingsWindowTest, ButtonsAndTheCrossCloseTheWindow) {
    const ButtonCase cases[] = {
        {"保存", {kRedTile, kSaveButton}, true},
        {"关闭", {kRedTile, kCancelButton}, false},
        {"cross", {kRedTile, kCross}, false},
    };
    for (const ButtonCase& c : cases) {
        // A new folder for each case. The first case saves, and its config.ini would otherwise
        // still exist when the cancelled cases check that there is none.
        TempAppData fresh;
        // The first case leaves red in the settings. Without the reset, the later cases would
        // start from red and could not show that the pick was dropped.
        settings.themeColor = kBlue;
        std::vector<ScriptStep> steps;
        for (POINT p : c.clicks)
            steps.push_back(ClickAt(p));
        const SettingsResult result = Run(std::move(steps));
        EXPECT_EQ(result.themeChanged, c.saved) << c.what;
        EXPECT_EQ(settings.themeColor, c.saved ? kRed : kBlue) << c.what;
        EXPECT_EQ(ThemeColor(), c.saved ? kRed : kBlue) << c.what;
        EXPECT_EQ(fresh.ConfigExists(), c.saved) << c.what;
    }
}

TEST_F(SettingsWindowTest, PressOnSaveReleasedElsewhereDoesNothing) {
    const SettingsResult result = Run({
        [](HWND w) {
            if (!w)
                return false;
            // Press and release are sent separately because Click takes a single point. The
            // release lands on the cancel button, which must not treat it as a click of its own
            // either.
            MoveTo(w, kSaveButton.x, kSaveButton.y);
            ::SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(kSaveButton.x, kSaveButton.y));
            MoveTo(w, kCancelButton.x, kCancelButton.y);
            ::SendMessageW(w, WM_LBUTTONUP, 0, MAKELPARAM(kCancelButton.x, kCancelButton.y));
            return true;
        },
        [&](HWND w) {
            EXPECT_NE(w, nullptr) << "still open";
            EXPECT_FALSE(appData.ConfigExists());
            PressKey(w, VK_ESCAPE);
            return true;
        },
    });
    EXPECT_FALSE(result.themeChanged);
}

TEST_F(SettingsWindowTest, FailedAutostartChangeWarnsAndStillSavesTheColour) {
    // Set up before Run because the box takes its state when the window opens.
    test::LockedMachineRunKey allUsers;
    std::vector<std::wstring> warnedOwners;
    services.services().showAutostartWarning = [&](HWND owner) {
        // The class name is noted inside the callback, while the owner still exists; after Run its
        // handle is no longer valid.
        warnedOwners.push_back(ClassOf(owner));
        EXPECT_TRUE(::IsWindowVisible(owner)) << "the warning comes before the window closes";
    };
    const SettingsResult result = Run({
        ClickAt(kPurpleTile),
        ClickAt(kAutostartRow),  // ticked at opening (machine-wide value): clear it
        Key(VK_RETURN),
    });
    // One warning for one failed save. This is an ASSERT because the next line reads element 0.
    ASSERT_EQ(warnedOwners.size(), 1u);
    EXPECT_EQ(warnedOwners[0], L"TamberPptToolSettings");
    EXPECT_TRUE(result.themeChanged);
    // The two halves of a save are independent: the refused autostart change leaves its flag false
    // and writes no key, while the theme is stored and reported as changed.
    EXPECT_FALSE(result.autostartChanged);
    EXPECT_EQ(appData.Ini(L"ui", L"theme"), L"FF8B5CF6");
    EXPECT_EQ(appData.Ini(L"ui", L"autostart"), std::nullopt) << "a failed change is not recorded";
    EXPECT_TRUE(test::ReadRunValue(HKEY_LOCAL_MACHINE).has_value());
}

// Collects the texts of a message box's static controls.
std::wstring DialogText(HWND dialog) {
    std::wstring text;
    ::EnumChildWindows(
        dialog,
        [](HWND child, LPARAM out) -> BOOL {
            // The callback cannot capture anything, so the string to fill travels through the
            // LPARAM. Texts are joined in the order the controls are enumerated, each cut at 511
            // characters.
            if (ClassOf(child) == L"Static") {
                wchar_t buffer[512] = {};
                ::GetWindowTextW(child, buffer, 512);
                *reinterpret_cast<std::wstring*>(out) += buffer;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&text));
    return text;
}

// The dialog of this thread owned by `owner`, if one is open.
HWND OwnedDialog(HWND owner) {
    struct Search {
        HWND owner;
        // Stays null when nothing matches, which the steps take as "not open yet" or "already
        // closed", depending on what they wait for.
        HWND found = nullptr;
    } search{owner};
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND window, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            // #32770 is the system's dialog class, shared by message boxes and the colour dialog,
            // so the owner tells whose dialog it is. The visibility check keeps a step from
            // answering one that is still being set up.
            if (ClassOf(window) == L"#32770" && ::GetWindow(window, GW_OWNER) == s->owner &&
                ::IsWindowVisible(window)) {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

TEST_F(SettingsWindowTest, RealAutostartWarningBoxShowsTheAllUsersText) {
    test::LockedMachineRunKey allUsers;
    // Takes the place of the failing stub from SetUp, so that the real message box appears.
    CurrentSettingsDialogServices().showAutostartWarning = ShowAutostartWarningBox;
    HWND settingsWindow = nullptr;
    const SettingsResult result = Run({
        ClickAt(kAutostartRow),
        [&](HWND w) {
            // Kept for the next step, which looks for the box by its owner.
            settingsWindow = w;
            // Posted: the box's own loop must run this script's next step.
            ::PostMessageW(w, WM_KEYDOWN, VK_RETURN, 0);
            return true;
        },
        [&](HWND) {
            HWND box = OwnedDialog(settingsWindow);
            if (!box)
                return false;
            wchar_t caption[64] = {};
            ::GetWindowTextW(box, caption, 64);
            EXPECT_STREQ(caption, L"Tamber PPT tool");
            EXPECT_EQ(DialogText(box),
                      L"改不了开机自启。\n\n这个程序是给所有用户安装的，开机自启记在系统里，"
                      L"需要管理员权限才能改。\n（想彻底关掉的话，用管理员身份重跑一次安装程序，"
                      L"把「开机自动启动」的勾去掉。）");
            ::SendMessageW(box, WM_COMMAND, IDOK, 0);
            return true;
        },
    });
    // Both flags are false although the file was written: they tell what changed, not whether a
    // save took place.
    EXPECT_FALSE(result.themeChanged);
    EXPECT_FALSE(result.autostartChanged);
    EXPECT_TRUE(appData.ConfigExists()) << "saved after the warning";
}

TEST_F(SettingsWindowTest, TogglingAutostartWritesTheRunValueOnlyOnSave) {
    // The clicks below only toggle the box, so the test depends on starting from off.
    ASSERT_FALSE(IsAutostartRegistered());
    SettingsResult result = Run({
        ClickAt(kAutostartRow),
        CaptureWhen(44, 239, kBlue, L"settings-autostart-ticked"),
        [](HWND w) {
            // The box is already drawn ticked at this point, yet the registry must stay untouched
            // until Enter.
            EXPECT_FALSE(test::ReadRunValue(HKEY_CURRENT_USER).has_value()) << "not before saving";
            PressKey(w, VK_RETURN);
            return true;
        },
    });
    EXPECT_FALSE(result.themeChanged);
    EXPECT_TRUE(result.autostartChanged);
    // The path is stored in quotes so that one containing spaces is still read as a single program
    // name at logon.
    EXPECT_EQ(test::ReadRunValue(HKEY_CURRENT_USER), QuotedExecutablePath());
    EXPECT_EQ(appData.Ini(L"ui", L"autostart"), L"1");

    // Reopened, the box is ticked; clearing it and saving removes the value.
    result = Run({ClickAt(kAutostartRow), Key(VK_RETURN)});
    EXPECT_TRUE(result.autostartChanged);
    EXPECT_FALSE(test::ReadRunValue(HKEY_CURRENT_USER).has_value());
    // Switching off deletes the registry value but keeps the key in config.ini as 0, so the choice
    // itself stays on record.
    EXPECT_EQ(appData.Ini(L"ui", L"autostart"), L"0");

    // Toggled and cancelled: nothing is written.
    result = Run({ClickAt(kAutostartRow), Key(VK_ESCAPE)});
    EXPECT_FALSE(result.autostartChanged);
    EXPECT_FALSE(test::ReadRunValue(HKEY_CURRENT_USER).has_value());
    EXPECT_EQ(appData.Ini(L"ui", L"autostart"), L"0");
}

TEST_F(SettingsWindowTest, CustomColourThroughTheSeamShowsOnTheCustomTile) {
    services.services().chooseColor = [](HWND owner, COLORREF initial, COLORREF*,
                                         COLORREF& chosen) {
        EXPECT_EQ(ClassOf(owner), L"TamberPptToolSettings");
        // The dialog starts from the current theme converted to COLORREF: 0xFF2D7FF9 becomes red
        // 2D, green 7F, blue F9. The answer goes back the same way, with full alpha added.
        EXPECT_EQ(initial, RGB(0x2D, 0x7F, 0xF9));
        chosen = RGB(0x3A, 0x7B, 0xD5);
        return true;
    };
    test::ScreenImage shot;
    const SettingsResult result = Run({
        ClickAt(kCustomTile),
        CaptureWhen(440, 108, 0xFF3A7BD5, L"settings-custom", &shot),
        [&](HWND w) {
            EXPECT_TRUE(Near(PixelOf(shot, 454, 99), 0xFF3A7BD5, 3)) << "ring";
            EXPECT_TRUE(Near(PixelOf(shot, 104, 99), 0xFFFFFFFF, 2)) << "蓝 no longer ringed";
            EXPECT_EQ(ThemeColor(), 0xFF3A7BD5u);
            // Leaves the pointer on the save button so that the next step can wait for its hover
            // shade, which is the new theme colour scaled by 0.92.
            MoveTo(w, kSaveButton.x, kSaveButton.y);
            return true;
        },
        CaptureWhen(415, 360, ScaleColor(0xFF3A7BD5, 0.92f), L"settings-custom-hover-save"),
        Key(VK_RETURN),
    });
    EXPECT_TRUE(result.themeChanged);
    EXPECT_EQ(appData.Ini(L"ui", L"theme"), L"FF3A7BD5");
}

// ChooseColorW itself: the dialog is found on screen, its red, green and
// blue fields are filled in, the colour is added to the custom colours and
// confirmed; a second opening is cancelled and changes nothing.
constexpr int kColorRedEdit = 706;    // COLOR_RED of the colour dialog template
constexpr int kColorGreenEdit = 707;  // COLOR_GREEN
constexpr int kColorBlueEdit = 708;   // COLOR_BLUE
constexpr int kColorAddButton = 712;  // COLOR_ADD: "add to custom colours"

TEST_F(SettingsWindowTest, RealColourDialogPicksAndKeepsCustomColours) {
    CurrentSettingsDialogServices().chooseColor = ChooseColorWithDialog;
    HWND settingsWindow = nullptr;
    // The click is posted, not sent. The dialog runs its own loop inside the click's handler, so a
    // sent message would not return until the dialog had closed, and this step would be stuck
    // waiting for it.
    const auto openDialog = [&](HWND w) {
        if (!w)
            return false;
        settingsWindow = w;
        ::PostMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(kCustomTile.x, kCustomTile.y));
        ::PostMessageW(w, WM_LBUTTONUP, 0, MAKELPARAM(kCustomTile.x, kCustomTile.y));
        return true;
    };
    const SettingsResult result = Run({
        openDialog,
        [&](HWND) {
            HWND dialog = OwnedDialog(settingsWindow);
            if (!dialog)
                return false;
            EXPECT_FALSE(::IsWindowEnabled(settingsWindow)) << "the dialog is modal to the window";
            // The fields must show the current theme colour, 2D 7F F9, before they are overwritten
            // with 3A 7B D5.
            EXPECT_EQ(::GetDlgItemInt(dialog, kColorRedEdit, nullptr, FALSE), 0x2Du);
            EXPECT_EQ(::GetDlgItemInt(dialog, kColorGreenEdit, nullptr, FALSE), 0x7Fu);
            EXPECT_EQ(::GetDlgItemInt(dialog, kColorBlueEdit, nullptr, FALSE), 0xF9u);
            ::SetDlgItemInt(dialog, kColorRedEdit, 0x3A, FALSE);
            ::SetDlgItemInt(dialog, kColorGreenEdit, 0x7B, FALSE);
            ::SetDlgItemInt(dialog, kColorBlueEdit, 0xD5, FALSE);
            ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kColorAddButton, BN_CLICKED),
                           reinterpret_cast<LPARAM>(::GetDlgItem(dialog, kColorAddButton)));
            ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                           reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDOK)));
            // The add button's message was sent, so the custom colour is already stored here. OK
            // is only queued: the dialog closes after this step returns, and the next step waits
            // until it is gone.
            return true;
        },
        [&](HWND w) {
            if (OwnedDialog(settingsWindow))
                return false;
            EXPECT_EQ(ThemeColor(), 0xFF3A7BD5u) << Hex(ThemeColor());
            // Passing on the result of openDialog means the step is tried again if no window was
            // given.
            return openDialog(w);
        },
        [&](HWND) {
            HWND dialog = OwnedDialog(settingsWindow);
            if (!dialog)
                return false;
            ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                           reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDCANCEL)));
            return true;
        },
        [&](HWND w) {
            if (OwnedDialog(settingsWindow))
                return false;
            EXPECT_EQ(ThemeColor(), 0xFF3A7BD5u) << "cancelled: no change";
            PressKey(w, VK_ESCAPE);
            return true;
        },
    });
    EXPECT_FALSE(result.themeChanged);
    bool kept = false;
    for (int i = 0; i < kCustomColorCount; ++i) {
        // The whole table is searched, so the test does not depend on which slot the dialog puts
        // the colour in. The table keeps it although the theme change itself was cancelled.
        kept = kept || CustomColors()[i] == RGB(0x3A, 0x7B, 0xD5);
    }
    EXPECT_TRUE(kept) << "the custom colour stays for the next opening";
}

// Real mouse input, sent from a second thread while the window's thread is
// inside its loop (and, during a drag, inside the system's move loop).
void SendMouse(DWORD flags, int screenX = 0, int screenY = 0) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    // Button presses and releases carry no position; they act wherever the pointer was last put.
    if (flags & MOUSEEVENTF_ABSOLUTE) {
        // Absolute input runs from 0 to 65535 across the primary screen. At a width of 1920, x =
        // 960 becomes 960 * 65535 / 1919, rounded to 32785, and the last column, 1919, becomes
        // exactly 65535.
        input.mi.dx = MulDiv(screenX, 65535, ::GetSystemMetrics(SM_CXSCREEN) - 1);
        input.mi.dy = MulDiv(screenY, 65535, ::GetSystemMetrics(SM_CYSCREEN) - 1);
    }
    ::SendInput(1, &input, sizeof(input));
}

bool InMoveLoop(DWORD thread) {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    // This query works across threads, so the driver can ask about the window's thread. A failed
    // query counts as not being in the move loop.
    return ::GetGUIThreadInfo(thread, &info) && (info.flags & GUI_INMOVESIZE);
}

// As the window has no frame, this is also the screen position of client point 0,0, which the drag
// code adds its points to.
POINT TopLeft(HWND window) {
    RECT rect{};
    ::GetWindowRect(window, &rect);
    return POINT{rect.left, rect.top};
}

// Presses at a client point, moves by (dx, dy) and releases; true when the
// window followed.
bool DragBy(HWND window, DWORD thread, POINT client, int dx, int dy) {
    using namespace std::chrono_literals;
    const POINT start = TopLeft(window);
    POINT at{start.x + client.x, start.y + client.y};
    SendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, at.x, at.y);
    // The press must reach this window, not one still being taken off the screen.
    const bool over = test::WaitUntil(
        [&] {
            POINT cursor{};
            ::GetCursorPos(&cursor);
            return cursor.x == at.x && cursor.y == at.y && ::WindowFromPoint(at) == window &&
                   ::GetForegroundWindow() == window;
        },
        5s);
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value, and
    // the button has to be released further down in any case.
    EXPECT_TRUE(over) << "pointer not over the window: under it " << ::WindowFromPoint(at)
                      << ", foreground " << ::GetForegroundWindow() << ", window " << window;
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    // Moves sent before the system's move loop has started would not drag the window, so the first
    // step waits for it.
    const bool entered = test::WaitUntil([&] { return InMoveLoop(thread); }, 5s);
    // Each step waits for the window to follow before the next one; a step
    // the move loop missed is sent again once, one pixel off and back.
    bool followed = entered;
    for (int step = 1; step <= 4 && followed; ++step) {
        // Positions are worked out from the start, multiplying before dividing, so rounding does
        // not add up. For dx = -30 the steps are -7, -15, -22 and -30; the last one is always the
        // exact distance.
        const POINT target{at.x + dx * step / 4, at.y + dy * step / 4};
        const POINT expected{start.x + dx * step / 4, start.y + dy * step / 4};
        const auto reached = [&] {
            const POINT now = TopLeft(window);
            return now.x == expected.x && now.y == expected.y;
        };
        SendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, target.x, target.y);
        followed = test::WaitUntil(reached, 1s);
        if (!followed) {
            SendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, target.x + 1, target.y);
            SendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, target.x, target.y);
            followed = test::WaitUntil(reached, 4s);
        }
    }
    const POINT reached = TopLeft(window);
    EXPECT_TRUE(followed) << "from " << start.x << "," << start.y << " by " << dx << "," << dy
                          << " the window went to " << reached.x << "," << reached.y;
    // Released even after a failed drag, or the button would stay down and the window's thread
    // would remain in the move loop.
    SendMouse(MOUSEEVENTF_LEFTUP);
    // Waiting for the end keeps a following drag from taking this move loop for its own.
    const bool left = test::WaitUntil([&] { return !InMoveLoop(thread); }, 5s);
    EXPECT_TRUE(entered) << "no move loop after pressing at " << client.x << "," << client.y;
    EXPECT_TRUE(left) << "the move loop did not end";
    return followed;
}

TEST_F(SettingsWindowTest, DraggingAnEmptySpotOrTheTitleBandMovesTheWindow) {
    using namespace std::chrono_literals;
    // Taken here because the window's loop runs on this thread; the driver needs the id to ask
    // about the move loop.
    const DWORD thread = ::GetCurrentThreadId();
    // Only this flag is read while both threads run. The three results are plain bools, read after
    // the join.
    std::atomic<bool> done{false};
    bool movedByCard = false;
    bool movedByTitle = false;
    bool stayedOnButton = false;
    std::thread driver([&] {
        HWND window = nullptr;
        if (test::WaitUntil(
                [&] {
                    window = FindSettingsWindow();
                    return window && ::IsWindowVisible(window);
                },
                10s)) {
            movedByCard = DragBy(window, thread, kEmptySpot, 60, 40);
            movedByTitle = DragBy(window, thread, POINT{250, 25}, -30, 20);
            // Pressing an item does not move the window; released on another
            // item (关闭 pressed, 保存 released) nothing happens.
            const POINT before = TopLeft(window);
            POINT at{before.x + kCancelButton.x, before.y + kCancelButton.y};
            SendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, at.x, at.y);
            SendMouse(MOUSEEVENTF_LEFTDOWN);
            // From the cancel button at 350,373 this goes to 450,378, which is on the save button.
            SendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, at.x + 100, at.y + 5);
            SendMouse(MOUSEEVENTF_LEFTUP);
            // Here a wait that runs out is the success: the window did not move for half a second.
            stayedOnButton = !test::WaitUntil(
                [&] {
                    const POINT now = TopLeft(window);
                    return now.x != before.x || now.y != before.y;
                },
                500ms);
        }
        // Set even when no window was found, since the script below waits for it before it ends.
        done = true;
    });
    const SettingsResult result = Run({[&](HWND w) {
        // Answering false keeps the window open for as long as the driver is still using the
        // mouse.
        if (!done)
            return false;
        if (w)
            PressKey(w, VK_ESCAPE);
        return true;
    }});
    // Joined before the results are read, and before the thread object is destroyed, which would
    // end the process if it were still joinable.
    driver.join();
    EXPECT_TRUE(movedByCard) << "dragging the empty spot beside the buttons";
    EXPECT_TRUE(movedByTitle) << "dragging the title band";
    EXPECT_TRUE(stayedOnButton);
    EXPECT_FALSE(result.themeChanged);
}

LRESULT CALLBACK CountingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Counts into the int whose address is kept in the window's user data, so that address has to
    // be set before the first such message arrives.
    if (message == WM_APP + 1) {
        ++*reinterpret_cast<int*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        return 0;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST_F(SettingsWindowTest, QuitWhileOpenEndsTheLoopAndIsPostedAgain) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = CountingProc;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"TptSettingsTestOther";
    ::RegisterClassExW(&windowClass);
    // A message-only window on the same thread as the settings window. It gets its posted message
    // only if the settings loop fetches and dispatches messages for windows other than its own.
    UniqueWindow other(::CreateWindowExW(0, L"TptSettingsTestOther", L"", 0, 0, 0, 0, 0,
                                         HWND_MESSAGE, nullptr, windowClass.hInstance, nullptr));
    ASSERT_TRUE(other);
    int delivered = 0;
    ::SetWindowLongPtrW(other.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&delivered));

    const SettingsResult result = Run({
        ClickAt(kRedTile),
        [&](HWND w) {
            if (!w)
                return false;
            ::PostMessageW(other.get(), WM_APP + 1, 0, 0);
            return true;
        },
        [&](HWND) {
            // Posted messages are fetched ahead of timer messages, so the one from the previous
            // step has been handled by the time the timer runs this step.
            EXPECT_EQ(delivered, 1) << "the loop serves the other windows of the thread";
            ::PostQuitMessage(7);
            // No key or click follows, so the window can close only because its loop has seen the
            // quit message.
            return true;
        },
    });
    MSG quit{};
    // Fetching WM_QUIT takes it off the queue, so the settings loop must post it again for the
    // program's own loop to end too. Removing it here keeps it from ending the loop of a later
    // test.
    ASSERT_TRUE(::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(quit.wParam, 7u);
    EXPECT_FALSE(result.themeChanged);
    EXPECT_FALSE(result.autostartChanged);
    EXPECT_EQ(FindSettingsWindow(), nullptr) << "the window does not outlive the call";
    EXPECT_EQ(ThemeColor(), kBlue) << "the preview does not outlive the window";
    EXPECT_EQ(settings.themeColor, kBlue);
    EXPECT_FALSE(appData.ConfigExists());
}

}  // namespace
}  // namespace tpt

// The tray menu's items and what each runs, in this process: a menu of
// another process cannot be read under Wine.

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "common/WinHandles.h"
#include "support/Wait.h"
#include "tool/core/TrayIcon.h"

namespace tpt {
namespace {

using namespace std::chrono_literals;

// Gives each item as "<command ID> <text>" and a separator as "-", so one comparison covers order,
// IDs and wording.
std::vector<std::wstring> MenuItems(HMENU menu) {
    std::vector<std::wstring> items;
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
        wchar_t text[64] = {};
        MENUITEMINFOW info{};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_FTYPE | MIIM_STRING | MIIM_ID;
        info.dwTypeData = text;
        // One less than the buffer, whose zeroed last character then still ends the text.
        info.cch = 63;
        if (!::GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info))
            break;
        items.push_back((info.fType & MFT_SEPARATOR) ? std::wstring(L"-")
                                                     : std::to_wstring(info.wID) + L" " + text);
    }
    return items;
}

TEST(TrayIcon, MenuOrderAndDismissal) {
    UniqueWindow owner(::CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0,
                                         nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(owner);
    TrayIcon tray;
    int calls = 0;
    // All three callables share one counter, so whichever of them ran, the final check for zero
    // would catch it.
    tray.onExit = [&calls] { ++calls; };
    tray.onSettings = [&calls] { ++calls; };
    tray.onOpenAnnotations = [&calls] { ++calls; };
    tray.Add(owner.get(), WM_APP + 1, nullptr);

    // The menu's own loop runs on this thread; another one reads it and closes it.
    std::vector<std::wstring> items;
    // Set only after the items are copied, it tells a menu that was read from one that never
    // appeared.
    std::atomic<bool> read{false};
    std::thread reader([&] {
        HWND menuWindow = nullptr;
        test::WaitUntil(
            [&] {
                // #32768 is the system's window class for popup menus. The search is repeated
                // because the reader may start before the menu is up.
                menuWindow = ::FindWindowW(L"#32768", nullptr);
                return menuWindow && ::IsWindowVisible(menuWindow);
            },
            10s);
        if (menuWindow) {
            // The menu handle can be used directly, since the menu belongs to this process.
            items =
                MenuItems(reinterpret_cast<HMENU>(::SendMessageW(menuWindow, MN_GETHMENU, 0, 0)));
            read = true;
            ::PostMessageW(menuWindow, WM_KEYDOWN, VK_ESCAPE, 0);
        }
    });
    // Blocks until the menu closes, so the reader, whose Escape closes it, has to be started
    // first.
    tray.ShowMenu(10, 10);
    // The items are written by the reader without a lock; joining it first makes them fit to
    // compare here.
    reader.join();
    ASSERT_TRUE(read.load()) << "no menu was shown";
    EXPECT_EQ(items, (std::vector<std::wstring>{L"1002 设置…", L"1003 打开批注文件夹", L"-",
                                                L"1001 退出"}));
    EXPECT_EQ(calls, 0) << "a dismissed menu runs nothing";
}

TEST(TrayIcon, EachCommandRunsItsCallable) {
    struct Case {
        UINT command;
        int exit, settings, annotations;
    };
    // Each row expects its own callable to run once and the other two not at all. Command 0, which
    // stands for no choice, and 1004, an ID outside the menu's 1001 to 1003, run nothing.
    const Case cases[] = {
        {IDM_EXIT, 1, 0, 0}, {IDM_SETTINGS, 0, 1, 0}, {IDM_OPEN_ANNOTATIONS, 0, 0, 1},
        {0, 0, 0, 0},        {1004, 0, 0, 0},
    };
    for (const Case& c : cases) {
        TrayIcon tray;
        int exit = 0, settings = 0, annotations = 0;
        tray.onExit = [&exit] { ++exit; };
        tray.onSettings = [&settings] { ++settings; };
        tray.onOpenAnnotations = [&annotations] { ++annotations; };
        tray.RunCommand(c.command);
        EXPECT_EQ(exit, c.exit) << c.command;
        EXPECT_EQ(settings, c.settings) << c.command;
        EXPECT_EQ(annotations, c.annotations) << c.command;
    }
    TrayIcon unset;
    unset.RunCommand(IDM_OPEN_ANNOTATIONS);  // no callable: nothing happens
}

}  // namespace
}  // namespace tpt

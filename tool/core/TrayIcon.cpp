/*
 * Keeps one notification-area icon for an owner window and turns the choices in its menu into
 * callbacks. Each shell call starts from the same base record, so the owner handle and the id 1
 * name the same icon every time. Add has to come first, since it stores that owner; added_ then
 * gates SetIcon, ShowBalloon and Remove, which do nothing while it is false.
 */
#include "tool/core/TrayIcon.h"

#include <cwchar>
#include <iterator>

#include "common/WinHandles.h"

namespace tpt {

TrayIcon::~TrayIcon() {
    Remove();
}

NOTIFYICONDATAW TrayIcon::BaseRecord() const noexcept {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = owner_;
    data.uID = 1;
    return data;
}

void TrayIcon::Add(HWND owner, UINT callbackMessage, HICON icon) {
    owner_ = owner;
    NOTIFYICONDATAW data = BaseRecord();
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = callbackMessage;
    data.hIcon = icon;
    // The record starts zeroed, so stopping one short of the field's 128 characters keeps the
    // terminating null.
    wcsncpy(data.szTip, L"Tamber PPT tool", 127);
    added_ = ::Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
}

void TrayIcon::Restore(HWND owner, UINT callbackMessage, HICON icon) {
    const bool wasAdded = added_;
    Add(owner, callbackMessage, icon);
    // The add can fail because the icon is still there. A modify that succeeds proves it is, and
    // added_ stays true so that Remove still takes it away later.
    if (!added_ && wasAdded) {
        NOTIFYICONDATAW data = BaseRecord();
        data.uFlags = NIF_ICON;
        data.hIcon = icon;
        added_ = ::Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
    }
}

void TrayIcon::SetIcon(HICON icon) {
    if (!added_)
        return;
    NOTIFYICONDATAW data = BaseRecord();
    data.uFlags = NIF_ICON;
    data.hIcon = icon;
    ::Shell_NotifyIconW(NIM_MODIFY, &data);
}

void TrayIcon::Remove() {
    if (!added_)
        return;
    NOTIFYICONDATAW data = BaseRecord();
    ::Shell_NotifyIconW(NIM_DELETE, &data);
    added_ = false;
}

void TrayIcon::ShowBalloon(const std::wstring& text) {
    if (!added_)
        return;
    NOTIFYICONDATAW data = BaseRecord();
    data.uFlags = NIF_INFO;
    wcsncpy(data.szInfo, text.c_str(), std::size(data.szInfo) - 1);
    wcsncpy(data.szInfoTitle, L"Tamber PPT tool", std::size(data.szInfoTitle) - 1);
    data.dwInfoFlags = NIIF_WARNING;
    ::Shell_NotifyIconW(NIM_MODIFY, &data);
}

void TrayIcon::ShowMenu(int x, int y) {
    UINT command = 0;
    {
        // The menu is destroyed at the end of this scope, before the callback runs, so a callback
        // that opens a window or exits does not hold it.
        UniqueMenu menu(::CreatePopupMenu());
        if (menu) {
            ::AppendMenuW(menu.get(), MF_STRING, IDM_SETTINGS, L"设置…");
            ::AppendMenuW(menu.get(), MF_STRING, IDM_OPEN_ANNOTATIONS, L"打开批注文件夹");
            ::AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr);
            ::AppendMenuW(menu.get(), MF_STRING, IDM_EXIT, L"退出");
            ::SetForegroundWindow(owner_);
            // With TPM_RETURNCMD the chosen id comes back here instead of as a WM_COMMAND message.
            command = static_cast<UINT>(::TrackPopupMenu(
                menu.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON, x, y, 0, owner_, nullptr));
        }
    }
    // Without this the menu may not close when the user clicks elsewhere.
    ::PostMessageW(owner_, WM_NULL, 0, 0);
    RunCommand(command);
}

void TrayIcon::RunCommand(UINT command) {
    if (command == IDM_EXIT) {
        if (onExit)
            onExit();
    } else if (command == IDM_SETTINGS) {
        if (onSettings)
            onSettings();
    } else if (command == IDM_OPEN_ANNOTATIONS) {
        if (onOpenAnnotations)
            onOpenAnnotations();
    }
}

}  // namespace tpt

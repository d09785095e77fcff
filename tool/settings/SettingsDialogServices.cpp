/*
 * Wraps the system colour dialog and the autostart warning box as plain functions and holds them
 * in one static record. Callers get that record by reference, so a replacement assigned to it
 * stays in force for later calls.
 */
#include "tool/settings/SettingsDialogServices.h"

#include <commdlg.h>

namespace tpt {

const wchar_t kAutostartWarningText[] =
    L"改不了开机自启。\n\n这个程序是给所有用户安装的，开机自启记在系统里，需要管理员权限才能改。\n"
    L"（想彻底关掉的话，用管理员身份重跑一次安装程序，把「开机自动启动」的勾去掉。）";
const wchar_t kAutostartWarningCaption[] = L"Tamber PPT tool";

bool ChooseColorWithDialog(HWND owner, COLORREF initial, COLORREF* customColors, COLORREF& chosen) {
    CHOOSECOLORW choose{};
    choose.lStructSize = sizeof(choose);
    choose.hwndOwner = owner;
    choose.rgbResult = initial;
    choose.lpCustColors = customColors;
    choose.Flags = CC_RGBINIT | CC_FULLOPEN;
    if (!::ChooseColorW(&choose))
        return false;
    // Written after a confirmed pick only, so a cancelled dialog leaves the caller's value as it
    // was.
    chosen = choose.rgbResult;
    return true;
}

void ShowAutostartWarningBox(HWND owner) {
    ::MessageBoxW(owner, kAutostartWarningText, kAutostartWarningCaption, MB_ICONWARNING | MB_OK);
}

SettingsDialogServices& CurrentSettingsDialogServices() {
    static SettingsDialogServices services{ChooseColorWithDialog, ShowAutostartWarningBox};
    return services;
}

COLORREF* CustomColors() noexcept {
    static COLORREF colors[kCustomColorCount] = {};
    return colors;
}

}  // namespace tpt

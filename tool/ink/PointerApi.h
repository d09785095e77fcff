#pragma once
// The pointer and feedback functions of user32 that Windows 8 brought, found at
// run time: the program starts and works with mouse and WM_TOUCH where they are
// missing (Windows 7, Wine). Resolved once; a null member is a missing function.

#include <windows.h>

namespace tpt {

struct PointerApi {
    BOOL(WINAPI* getPointerType)(UINT32, POINTER_INPUT_TYPE*) = nullptr;
    BOOL(WINAPI* getPointerPenInfo)(UINT32, POINTER_PEN_INFO*) = nullptr;
    BOOL(WINAPI* getPointerPenInfoHistory)(UINT32, UINT32*, POINTER_PEN_INFO*) = nullptr;
    BOOL(WINAPI* getPointerTouchInfo)(UINT32, POINTER_TOUCH_INFO*) = nullptr;
    BOOL(WINAPI* getPointerTouchInfoHistory)(UINT32, UINT32*, POINTER_TOUCH_INFO*) = nullptr;
    BOOL(WINAPI* setWindowFeedbackSetting)
    (HWND, FEEDBACK_TYPE, DWORD, UINT32, const void*) = nullptr;
    BOOL(WINAPI* getWindowFeedbackSetting)(HWND, FEEDBACK_TYPE, DWORD, UINT32*, void*) = nullptr;

    static const PointerApi& Get() noexcept;
};

}  // namespace tpt

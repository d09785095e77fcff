#pragma once
// The one window-procedure thunk of the program. The object passed as the
// creation parameter is attached at WM_NCCREATE and detached at WM_NCDESTROY;
// in between every message goes to its noexcept WindowProc.
//
// T provides:
//   LRESULT WindowProc(HWND, UINT, WPARAM, LPARAM) noexcept;
//   void AttachWindow(HWND) noexcept;   // at WM_NCCREATE
//   void DetachWindow() noexcept;       // at WM_NCDESTROY, after WindowProc saw it

#include <windows.h>

namespace tpt {

template <typename T>
LRESULT CALLBACK WindowThunk(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    T* self = nullptr;
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        self = static_cast<T*>(create->lpCreateParams);
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        if (self)
            self->AttachWindow(hwnd);
    } else {
        self = reinterpret_cast<T*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    }
    if (!self)
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        LRESULT result = self->WindowProc(hwnd, message, wParam, lParam);
        self->DetachWindow();
        return result;
    }
    return self->WindowProc(hwnd, message, wParam, lParam);
}

}  // namespace tpt

#pragma once
// Finding top-level windows of other programs from a test.

#include <windows.h>

#include <chrono>
#include <string>

namespace tpt::test {

// First top-level window (Z-order) with this class (null: any) of this process
// (0: any); with visibleOnly only visible ones. Null when there is none.
HWND FindTopLevelWindow(const wchar_t* className, DWORD processId, bool visibleOnly = true);
// The same, waiting up to timeout for it to appear.
HWND WaitForTopLevelWindow(const wchar_t* className, DWORD processId,
                           std::chrono::milliseconds timeout, bool visibleOnly = true);
// a comes before b in the top-level Z-order (false when neither is found).
bool IsAbove(HWND a, HWND b);
// GetWindowTextW of any window, also of another process.
std::wstring WindowTitle(HWND window);
std::wstring WindowClass(HWND window);

}  // namespace tpt::test

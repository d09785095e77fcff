#pragma once
// Finding and answering the message boxes another process shows.

#include <windows.h>

#include <optional>
#include <string>

namespace tpt::test {

struct MessageBoxInfo {
    HWND window = nullptr;
    std::wstring title;
    std::wstring text;
};

// The first visible dialog-class window of the process, within the timeout.
std::optional<MessageBoxInfo> WaitForMessageBox(DWORD processId, DWORD timeoutMs);
// Presses the box's OK (or its only) button.
void PressOk(HWND messageBox);

}  // namespace tpt::test

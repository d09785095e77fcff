#include "tool/show/KeyInjection.h"

#include "common/Settings.h"

#include <array>

namespace tpt {
namespace {

constexpr LPARAM kPreviousStateAndTransition = 0xC0000000;

void PostKey(HWND window, WORD vk) {
    UINT scan = ::MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
    LPARAM down = static_cast<LPARAM>(scan & 0xFF) << 16;
    ::PostMessageW(window, WM_KEYDOWN, vk, down);
    ::PostMessageW(window, WM_KEYUP, vk, down | kPreviousStateAndTransition);
}

void InjectKey(HWND window, WORD vk, bool extended) {
    ActivateWindow(window);
    DWORD flags = extended ? KEYEVENTF_EXTENDEDKEY : 0;
    std::array<INPUT, 2> inputs{};
    for (auto& input : inputs) {
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = vk;
    }
    inputs[0].ki.dwFlags = flags;
    inputs[1].ki.dwFlags = flags | KEYEVENTF_KEYUP;
    ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

void SendKey(HWND window, WORD vk, bool extended, int keyMode) {
    if (!window || !::IsWindow(window))
        return;
    if (keyMode == KeyModePostMessage) {
        PostKey(window, vk);
    } else {
        InjectKey(window, vk, extended);
    }
}

}  // namespace

void SendPageKey(HWND window, bool forward, int keyMode) {
    SendKey(window, forward ? VK_NEXT : VK_PRIOR, true, keyMode);
}

void SendEscapeKey(HWND window, int keyMode) {
    SendKey(window, VK_ESCAPE, false, keyMode);
}

void ActivateWindow(HWND window) {
    if (!window || !::IsWindow(window) || ::GetForegroundWindow() == window)
        return;
    DWORD self = ::GetCurrentThreadId();
    HWND foreground = ::GetForegroundWindow();
    DWORD foregroundThread = foreground ? ::GetWindowThreadProcessId(foreground, nullptr) : 0;
    DWORD targetThread = ::GetWindowThreadProcessId(window, nullptr);
    // Sharing the input state lets the foreground change pass the lock.
    std::array<DWORD, 2> attached{};
    size_t attachedCount = 0;
    for (DWORD thread : {foregroundThread, targetThread}) {
        bool seen = attachedCount > 0 && attached[0] == thread;
        if (thread != 0 && thread != self && !seen && ::AttachThreadInput(self, thread, TRUE)) {
            attached[attachedCount++] = thread;
        }
    }
    ::SetForegroundWindow(window);
    for (size_t i = 0; i < attachedCount; ++i)
        ::AttachThreadInput(self, attached[i], FALSE);
}

}  // namespace tpt

#include "tool/show/KeyInjection.h"

#include <string>

#include "common/Settings.h"

#include <array>

namespace tpt {
namespace {

constexpr LPARAM kPreviousStateAndTransition = 0xC0000000;
// How long a foreground change on its way may take to reach the show's thread.
constexpr int kForegroundWaits = 100;
constexpr DWORD kForegroundWaitMs = 10;

bool PostKey(HWND window, WORD vk, const KeyDelivery& via) {
    UINT scan = ::MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
    LPARAM down = static_cast<LPARAM>(scan & 0xFF) << 16;
    if (!via.postMessage(window, WM_KEYDOWN, vk, down))
        return false;
    // A lost release still turned the page: the show acts on the press.
    via.postMessage(window, WM_KEYUP, vk, down | kPreviousStateAndTransition);
    return true;
}

DWORD ThreadOf(HWND window) {
    return window ? ::GetWindowThreadProcessId(window, nullptr) : 0;
}

bool InjectKey(HWND window, WORD vk, bool extended, const KeyDelivery& via) {
    const DWORD showThread = ThreadOf(window);
    if (showThread == 0)
        return false;
    if (ThreadOf(via.foregroundWindow()) != showThread) {
        // A refusal known at once is not waited for.
        if (!(via.activate ? via.activate : ActivateWindow)(window))
            return false;
        // The change may take a moment to reach the other process (Wine hands it
        // over when that thread next takes its messages; meanwhile no window is in
        // front). Keys sent before it would go nowhere or to another program.
        for (int wait = 0;; ++wait) {
            HWND front = via.foregroundWindow();
            if (ThreadOf(front) == showThread)
                break;
            // Another window in front: the change was refused, and that is known now.
            if (front || wait == kForegroundWaits)
                return false;
            ::Sleep(kForegroundWaitMs);
        }
    }
    DWORD flags = extended ? KEYEVENTF_EXTENDEDKEY : 0;
    std::array<INPUT, 2> inputs{};
    for (auto& input : inputs) {
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = vk;
    }
    inputs[0].ki.dwFlags = flags;
    inputs[1].ki.dwFlags = flags | KEYEVENTF_KEYUP;
    return via.sendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) > 0;
}

bool SendKey(HWND window, WORD vk, bool extended, int keyMode, const KeyDelivery& via) {
    if (!window || !::IsWindow(window))
        return false;
    if (keyMode == KeyModePostMessage)
        return PostKey(window, vk, via);
    return InjectKey(window, vk, extended, via);
}

}  // namespace

bool SendPageKey(HWND window, bool forward, int keyMode, const KeyDelivery& via) {
    return SendKey(window, forward ? VK_NEXT : VK_PRIOR, true, keyMode, via);
}

bool SendEscapeKey(HWND window, int keyMode, const KeyDelivery& via) {
    return SendKey(window, VK_ESCAPE, false, keyMode, via);
}

bool SendSlideNumber(HWND window, int number, int keyMode, const KeyDelivery& via) {
    if (number <= 0)
        return false;
    for (const wchar_t digit : std::to_wstring(number)) {
        if (!SendKey(window, static_cast<WORD>('0' + (digit - L'0')), false, keyMode, via))
            return false;
    }
    return SendKey(window, VK_RETURN, false, keyMode, via);
}

bool ActivateWindow(HWND window) {
    if (!window || !::IsWindow(window))
        return false;
    const DWORD targetThread = ::GetWindowThreadProcessId(window, nullptr);
    HWND foreground = ::GetForegroundWindow();
    if (foreground && ::GetWindowThreadProcessId(foreground, nullptr) == targetThread)
        return true;
    DWORD self = ::GetCurrentThreadId();
    DWORD foregroundThread = foreground ? ::GetWindowThreadProcessId(foreground, nullptr) : 0;
    // Sharing the input state lets the foreground change pass the lock.
    std::array<DWORD, 2> attached{};
    size_t attachedCount = 0;
    for (DWORD thread : {foregroundThread, targetThread}) {
        bool seen = attachedCount > 0 && attached[0] == thread;
        if (thread != 0 && thread != self && !seen && ::AttachThreadInput(self, thread, TRUE)) {
            attached[attachedCount++] = thread;
        }
    }
    const bool changed = ::SetForegroundWindow(window) != FALSE;
    for (size_t i = 0; i < attachedCount; ++i)
        ::AttachThreadInput(self, attached[i], FALSE);
    return changed;
}

}  // namespace tpt

/*
 * Drives the open settings window through a list of steps while the caller's code sits in that
 * window's message loop. RunWithScript publishes a Script on its stack through g_script, a 15 ms
 * thread timer calls ScriptTick to advance it, and the pointer is cleared before the Script dies.
 * Because that pointer is shared, only one script can run at a time.
 */
#include "WindowScript.h"

#include <utility>

#include "tool/settings/SettingsWindow.h"

namespace tpt::test {

namespace {

struct Script {
    std::vector<ScriptStep> steps;
    size_t next = 0;
    ULONGLONG deadline = 0;
    // Set while a step runs: a step that pumps messages can let the timer fire again, and the same
    // step would be entered twice.
    bool busy = false;
    bool timedOut = false;
};

Script* g_script = nullptr;

void CALLBACK ScriptTick(HWND, UINT, UINT_PTR, DWORD) {
    Script* script = g_script;
    if (!script)
        return;
    // Tested before busy, so a step stuck in a nested message loop still meets the deadline.
    if (::GetTickCount64() > script->deadline) {
        if (!script->timedOut) {
            script->timedOut = true;
            if (HWND window = FindSettingsWindow())
                ::DestroyWindow(window);
        }
        return;
    }
    if (script->busy || script->next >= script->steps.size())
        return;
    script->busy = true;
    if (script->steps[script->next](FindSettingsWindow()))
        ++script->next;
    script->busy = false;
}

}  // namespace

ScriptOutcome RunWithScript(const std::function<void()>& run, std::vector<ScriptStep> steps,
                            DWORD deadlineMs) {
    Script script;
    script.steps = std::move(steps);
    script.deadline = ::GetTickCount64() + deadlineMs;
    g_script = &script;
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 15, ScriptTick);
    run();
    ::KillTimer(nullptr, timer);
    g_script = nullptr;
    return ScriptOutcome{script.next == script.steps.size(), script.timedOut};
}

HWND FindSettingsWindow() {
    return ::FindWindowW(kSettingsWindowClass, nullptr);
}

void MoveTo(HWND window, int x, int y) {
    POINT screen{x, y};
    ::ClientToScreen(window, &screen);
    ::SetCursorPos(screen.x, screen.y);
    ::SendMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
}

void Click(HWND window, int x, int y) {
    MoveTo(window, x, y);
    ::SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    ::SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

void PressKey(HWND window, WPARAM key) {
    ::SendMessageW(window, WM_KEYDOWN, key, 0);
}

}  // namespace tpt::test

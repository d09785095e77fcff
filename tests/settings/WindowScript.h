#pragma once
// Acting on the open settings window from inside its own message loop.

#include <windows.h>

#include <functional>
#include <vector>

namespace tpt::test {

// Steps run one per timer tick inside the window's loop (a thread timer
// fires only when no posted input is waiting, so each step sees the effect
// of the ones before it). A step returns true when done, false to be asked
// again on the next tick. The window is whichever settings window is open.
using ScriptStep = std::function<bool(HWND window)>;

struct ScriptOutcome {
    bool finished = false;  // every step ran
    bool timedOut = false;  // the deadline passed first; the window was then destroyed
};

// Runs `run` (which opens the window) with the script attached.
ScriptOutcome RunWithScript(const std::function<void()>& run, std::vector<ScriptStep> steps,
                            DWORD deadlineMs = 20000);

HWND FindSettingsWindow();

// Synthesised mouse input at a client point, delivered at once.
void MoveTo(HWND window, int x, int y);
void Click(HWND window, int x, int y);
void PressKey(HWND window, WPARAM key);

}  // namespace tpt::test

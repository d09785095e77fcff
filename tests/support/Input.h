#pragma once
// Mouse and keyboard input synthesised with SendInput, as a presenter gives it.
//
// Every mouse event carries its screen position (MOUSEEVENTF_MOVE |
// MOUSEEVENTF_ABSOLUTE), a press and a release included. Under Wine the X11
// driver of each program turns the X server's pointer events into mouse moves
// when that program next reads them: a program that was busy moves the cursor
// back to where the X pointer was when its windows were shown or restacked, or
// where an earlier move of the test put it. A press without a position then
// lands wherever the cursor happens to be.
//
// These functions only send. Whether the program has taken what came before
// (ToolRun::WaitForIdle) and what the input did (the state the program
// reports) is the caller's to wait for.

#include <windows.h>

#include <initializer_list>
#include <vector>

namespace tpt::test {

// The mouse moved to a screen point.
void MoveMouseTo(POINT at);
// A left click at a screen point: press and release, both at the point, in
// one SendInput call.
void ClickAt(POINT at);
// Left-button drag: a move to the first point, the press there, a move to each
// further point (paced like a hand, 15 ms apart), the release at the last.
void DragThrough(const std::vector<POINT>& points);
// The same without the release: the button stays down at the last point until
// ReleaseAt (a stroke held still at its end).
void PressAndMoveThrough(const std::vector<POINT>& points);
void ReleaseAt(POINT at);
inline void MoveMouseTo(int x, int y) {
    MoveMouseTo(POINT{x, y});
}
inline void ClickAt(int x, int y) {
    ClickAt(POINT{x, y});
}

// Each key pressed and released in turn (virtual-key codes), paced like typing.
void PressKeys(std::initializer_list<WORD> keys);
// The keys held down together in order and released in reverse (Alt+F4).
void PressChord(std::initializer_list<WORD> keys);

}  // namespace tpt::test

/*
 * Builds INPUT records and passes them to SendInput in groups, so that no other input can come
 * between the events of one group. Mouse events are made by MouseInput, which gives each one a
 * position, and key events by KeyInput. A drag is PressAndMoveThrough followed by ReleaseAt; a
 * caller using the first alone must call the second, or the left button stays down.
 */
#include "support/Input.h"

#include <chrono>
#include <thread>

namespace tpt::test {
namespace {

using namespace std::chrono_literals;

INPUT MouseInput(POINT at, DWORD flags) {
    // Absolute coordinates are normalised to 0..65535 over the whole virtual
    // screen, so that a point on any monitor can be reached.
    const int left = ::GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int top = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int cx = ::GetSystemMetrics(SM_CXVIRTUALSCREEN);
    const int cy = ::GetSystemMetrics(SM_CYVIRTUALSCREEN);
    INPUT in{};
    in.type = INPUT_MOUSE;
    // The left edge is subtracted because it is negative when a monitor stands left of the primary
    // one. Dividing by cx - 1 maps the last pixel to exactly 65535, and cx / 2 rounds to nearest.
    // With left = -1920 and cx = 3840, x = 0 gives 32776 and x = 1919 gives 65535.
    in.mi.dx = static_cast<LONG>(((at.x - left) * 65535LL + cx / 2) / (cx - 1));
    in.mi.dy = static_cast<LONG>(((at.y - top) * 65535LL + cy / 2) / (cy - 1));
    in.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK;
    return in;
}

void Send(std::initializer_list<INPUT> inputs) {
    // SendInput wants a pointer to non-const records, which an initializer_list cannot give.
    std::vector<INPUT> copy(inputs);
    ::SendInput(static_cast<UINT>(copy.size()), copy.data(), sizeof(INPUT));
}

INPUT KeyInput(WORD vk, bool up) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return in;
}

}  // namespace

void MoveMouseTo(POINT at) {
    Send({MouseInput(at, 0)});
}

void ClickAt(POINT at) {
    Send({MouseInput(at, MOUSEEVENTF_LEFTDOWN), MouseInput(at, MOUSEEVENTF_LEFTUP)});
}

void DragThrough(const std::vector<POINT>& points) {
    if (points.empty())
        return;
    PressAndMoveThrough(points);
    ReleaseAt(points.back());
}

void PressAndMoveThrough(const std::vector<POINT>& points) {
    if (points.empty())
        return;
    Send({MouseInput(points.front(), 0), MouseInput(points.front(), MOUSEEVENTF_LEFTDOWN)});
    // The first point was used by the press, so a list of one point sends no further move.
    for (size_t i = 1; i < points.size(); ++i) {
        std::this_thread::sleep_for(15ms);  // pacing of a hand, not a wait for state
        Send({MouseInput(points[i], 0)});
    }
}

void ReleaseAt(POINT at) {
    Send({MouseInput(at, MOUSEEVENTF_LEFTUP)});
}

void PressKeys(std::initializer_list<WORD> keys) {
    for (WORD vk : keys) {
        Send({KeyInput(vk, false), KeyInput(vk, true)});
        std::this_thread::sleep_for(40ms);  // pacing of typing, not a wait for state
    }
}

void PressChord(std::initializer_list<WORD> keys) {
    std::vector<INPUT> inputs;
    for (WORD vk : keys)
        inputs.push_back(KeyInput(vk, false));
    // Alt+F4 becomes Alt down, F4 down, F4 up, Alt up, all in one call.
    for (auto it = std::rbegin(keys); it != std::rend(keys); ++it)
        inputs.push_back(KeyInput(*it, true));
    ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

}  // namespace tpt::test

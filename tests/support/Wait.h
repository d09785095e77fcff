#pragma once
// Waiting for a condition with a deadline instead of sleeping a fixed time.

#include <chrono>
#include <functional>

namespace tpt::test {

// Polls predicate every 10 ms until it holds (true) or timeout passes (false).
// The predicate is checked once more at the deadline.
bool WaitUntil(const std::function<bool()>& predicate, std::chrono::milliseconds timeout);

// The same, dispatching the calling thread's messages between checks, for
// tests whose own windows must receive something meanwhile.
bool PumpUntil(const std::function<bool()>& predicate, std::chrono::milliseconds timeout);

// Dispatches the calling thread's pending messages; false when a WM_QUIT was
// taken (it is posted again).
bool PumpMessages();

}  // namespace tpt::test

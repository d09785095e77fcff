#pragma once
// Start and stop of a worker thread that is detached and shares its state with
// its owner: the state outlives the owner while the thread is still busy (a
// show that hangs it, a slow disk), so nothing the thread touches goes before
// it ends. The state has `lock` (a std::mutex), `changed` (a
// std::condition_variable), the flags `started`, `stopping` and `done`, and
// `Run()`, whose last act is WorkerDone.

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace tpt {

// Starts the thread, unless it was started or asked to stop already; prepare
// runs under the lock just before, to hand the thread what it is to use.
template <class State, class Prepare>
void StartWorker(const std::shared_ptr<State>& state, Prepare&& prepare) {
    {
        std::lock_guard<std::mutex> guard(state->lock);
        if (state->started || state->stopping)
            return;
        state->started = true;
        prepare();
    }
    std::thread([shared = state] { shared->Run(); }).detach();
}

template <class State>
void StartWorker(const std::shared_ptr<State>& state) {
    StartWorker(state, [] {});
}

// Asks the thread to finish what is queued and end, and waits up to timeoutMs
// for it. A later call waits no more; it says whether the thread has ended.
template <class State>
bool StopWorker(State& state, DWORD timeoutMs) {
    std::unique_lock<std::mutex> guard(state.lock);
    const bool again = std::exchange(state.stopping, true);
    if (!state.started || again)
        return !state.started || state.done;
    state.changed.notify_all();
    return state.changed.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                                  [&state] { return state.done; });
}

// The thread's last act: its owner's StopWorker stops waiting.
template <class State>
void WorkerDone(State& state) {
    std::lock_guard<std::mutex> guard(state.lock);
    state.done = true;
    state.changed.notify_all();
}

}  // namespace tpt

#pragma once
// The thread the calls into the presentation programs are made on, in the
// multithreaded apartment: a program that stops answering holds this thread
// alone. The poller hands it one job at a time and waits for it with a
// deadline; a reader that misses it is retired: it ends by itself whenever
// its call comes back, after one last job that lets go, in its own
// apartment, of what it was given (the event connection it advised, the
// program's objects it kept).

#include "common/WinHandles.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace tpt {

class ReaderThread {
  public:
    // A running reader; null when its thread could not be started.
    static std::shared_ptr<ReaderThread> Start();

    // Runs the job on the reader thread, answering this thread's messages
    // meanwhile; false when it did not end by until (GetTickCount64): the
    // reader is then of no further use and is to be retired.
    bool Do(std::function<void()> job, uint64_t until);
    // The program the job called last (see ReadRequest::calling).
    std::wstring Calling();
    void SetCalling(const std::wstring& key);
    // The thread ends after its job (or at once when it has none), having
    // run last and let go of what last holds on the reader thread.
    void Retire(std::function<void()> last = {});
    // The thread has ended: its last call came back and all it held is gone.
    bool Finished() const noexcept { return finished_.load(); }

    ReaderThread() = default;
    ReaderThread(const ReaderThread&) = delete;
    ReaderThread& operator=(const ReaderThread&) = delete;

  private:
    void Run() noexcept;

    std::atomic<bool> finished_{false};
    std::mutex mutex_;
    std::function<void()> job_;
    std::wstring calling_;
    bool quit_ = false;
    UniqueHandle go_;
    UniqueHandle done_;
};

}  // namespace tpt

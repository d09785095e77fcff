#pragma once
// Background reads of the running presentation program's slide position and
// slide count through its COM automation interface, about every 400 ms while
// enabled.

#include "common/WinHandles.h"

#include <atomic>
#include <functional>
#include <thread>
#include <utility>

namespace tpt {

class PresentationPoller {
  public:
    PresentationPoller() = default;
    ~PresentationPoller();
    PresentationPoller(const PresentationPoller&) = delete;
    PresentationPoller& operator=(const PresentationPoller&) = delete;

    // Starts the thread unless it runs already.
    void Start();
    // Asks the thread to end and waits for it (also for a read in progress).
    // From the poller thread itself (inside onReport) it only asks.
    void Stop();
    bool Running() const noexcept { return thread_.joinable(); }

    // (position, count) after every read, on the poller thread; set before Start.
    std::function<void(int position, int count)> onReport;

  private:
    void Run() noexcept;

    std::thread thread_;
    std::atomic<bool> stopRequested_{false};

  public:
    // Reads happen only while this is true.
    std::atomic<bool> enabled{false};
};

// (position, count), each 0 when not available. Needs an initialised COM
// apartment on the calling thread.
std::pair<int, int> ReadSlidePosition();

// Property get of a member that yields an object; empty on any failure.
ComPtr<IDispatch> GetDispatchProperty(IDispatch* object, const wchar_t* name);
// Property get into value (initialised here, cleared by the caller).
bool GetDispatchValue(IDispatch* object, const wchar_t* name, VARIANT* value);

}  // namespace tpt

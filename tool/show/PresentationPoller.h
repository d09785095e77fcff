#pragma once
// Background reads of the running presentation program's slide position and
// slide count through its COM automation interface, about every 400 ms while
// enabled.

#include "common/WinHandles.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

namespace tpt {

// One read: position and count (each 0 when not available), and the
// generation that was current when the read began.
struct PositionReport {
    int position = 0;
    int count = 0;
    uint32_t generation = 0;
};

class PresentationPoller {
  public:
    // How long Stop waits for a read in progress by default: a presentation
    // program that stopped answering must not hold up the shutdown.
    static constexpr std::chrono::milliseconds kStopWait{2000};

    PresentationPoller() = default;
    ~PresentationPoller();
    PresentationPoller(const PresentationPoller&) = delete;
    PresentationPoller& operator=(const PresentationPoller&) = delete;

    // Starts the thread unless it runs already.
    void Start();
    // Asks the thread to end and waits up to `wait` for it. A thread still
    // inside a read after that is left behind: it touches nothing but its own
    // shared state and ends by itself (or with the process). From the poller
    // thread itself (inside onReport) it only asks. True when the thread ended.
    bool Stop(std::chrono::milliseconds wait = kStopWait);
    bool Running() const noexcept { return thread_.joinable(); }

    // Reads happen only while enabled.
    void SetEnabled(bool on) noexcept;
    bool Enabled() const noexcept;
    // Tags the reports of reads that begin from now on.
    void SetGeneration(uint32_t generation) noexcept;

    // After every read, on the poller thread; set before Start. It must not
    // reach anything that may be gone when the thread is left behind.
    std::function<void(const PositionReport&)> onReport;

  private:
    struct Shared;
    static void Run(const std::shared_ptr<Shared>& shared) noexcept;

    std::shared_ptr<Shared> shared_ = MakeShared();
    std::thread thread_;

    static std::shared_ptr<Shared> MakeShared();
};

// (position, count), each 0 when not available. Needs an initialised COM
// apartment on the calling thread.
std::pair<int, int> ReadSlidePosition();

// Property get of a member that yields an object; empty on any failure.
ComPtr<IDispatch> GetDispatchProperty(IDispatch* object, const wchar_t* name);
// Property get into value (initialised here, cleared by the caller).
bool GetDispatchValue(IDispatch* object, const wchar_t* name, VARIANT* value);

}  // namespace tpt

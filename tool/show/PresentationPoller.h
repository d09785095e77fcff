#pragma once
// Background reads of the running presentation program's slide position and
// slide count through its COM automation interface while enabled: at once
// when the followed program's events say the slide changed, and every 2 s
// besides; every 400 ms where the program sends no events, and while the
// deck and the show's range are being read, a part with each read
// (BulkReads). The thread keeps answering messages sent to its windows
// between reads (COM gives a thread that calls out a hidden window of its own).

#include "common/WinHandles.h"
#include "tool/show/PresentationAutomation.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tpt {

// One read: position and count (each 0 when not available), the generation
// that was current and the time (GetTickCount64) when the read began, the
// window the automation named as the show it read (null when none) and the
// presentation's name.
struct PositionReport {
    int position = 0;
    int count = 0;
    int slideId = 0;    // the shown slide's ID; 0 when the program gives none
    int viewState = 0;  // see ShowReading
    uint32_t generation = 0;
    uint64_t readBegan = 0;
    HWND window = nullptr;
    std::wstring presentationName;
    std::wstring fullName;
    // Once per show, and again when the slide count changes, in the report of
    // the read that completed them (or the next one told): the slides' aspect
    // and IDs.
    bool deckRead = false;
    float aspect = 0;
    std::vector<int> slideIds;
    // Told once per show, once its range is read (after the deck):
    // whether the show runs through the whole deck with none hidden, so that
    // position i is the deck's i-th slide (slideIds[i-1]).
    std::optional<bool> showIsDeck;
    // The move asked for by MoveTo: made (moved), or it could not be (the
    // caller then moves the show another way); 0 when none was asked for.
    int moveAsked = 0;
    bool moved = false;
    AutomationFailure failure;  // the step of the read that failed first
};

class PresentationPoller {
  public:
    // How long Stop waits for a read in progress by default: a presentation
    // program that stopped answering must not hold up the shutdown.
    static constexpr std::chrono::milliseconds kStopWait{2000};
    // How long a read may take: the calls go to a thread of their own, and a
    // read that has not come back by then is given up, the program it was
    // calling left out of the reads for a while (AutomationMemory), and the
    // read reported as not answered. Stop waits for a read in progress up to
    // this deadline.
    static constexpr std::chrono::milliseconds kReadDeadline{2000};

    PresentationPoller() = default;
    ~PresentationPoller();
    PresentationPoller(const PresentationPoller&) = delete;
    PresentationPoller& operator=(const PresentationPoller&) = delete;

    // Starts the thread unless it runs already.
    void Start();
    // Asks the thread to end and waits up to `wait` for it. A thread still
    // inside a read after that (a wait longer than the read's deadline
    // makes that rare) is left behind: it touches nothing but its own
    // shared state and ends by itself (or with the process). From the poller
    // thread itself (inside onReport) it only asks. True when the thread ended.
    bool Stop(std::chrono::milliseconds wait = kStopWait);
    bool Running() const noexcept { return thread_.joinable(); }

    // Reads happen only while enabled.
    void SetEnabled(bool on) noexcept;
    bool Enabled() const noexcept;
    // Tags the reports of reads that begin from now on.
    void SetGeneration(uint32_t generation) noexcept;
    // The show window the overlays follow: reads from now on ask every running
    // presentation program for the one that shows it.
    void SetTrackedWindow(HWND window) noexcept;
    // The next read first moves the show to that position through the
    // automation; it comes at once. Its report says whether the move was made.
    void MoveTo(int position) noexcept;
    // The poller thread's id, 0 while it does not run.
    DWORD ThreadId() const noexcept;

    // After every read, on the poller thread; set before Start. It must not
    // reach anything that may be gone when the thread is left behind.
    std::function<void(const PositionReport&)> onReport;
    // Once on the poller thread, after its apartment is set up and before the
    // first read; set before Start. Tests make a window there to stand for the
    // one COM gives the thread on Windows.
    std::function<void()> onThreadStart;
    // On the poller thread when the followed program says that a show began
    // or ended (its events); set before Start. The receiver looks for the
    // show window at once.
    std::function<void()> onShowChange;
    // The followed program is advised with a sink of the poller's own, and
    // reads come every 2 s while its events come (see EventFollowing); off,
    // every 400 ms. Set before Start.
    bool followEvents = true;

  private:
    struct Shared;
    static void Run(const std::shared_ptr<Shared>& shared) noexcept;

    std::shared_ptr<Shared> shared_ = MakeShared();
    std::thread thread_;

    static std::shared_ptr<Shared> MakeShared();
};

}  // namespace tpt

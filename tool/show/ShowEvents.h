#pragma once
// Following a presentation program by its application events: PowerPoint's
// EApplication (dispatch-only, reached through the application object's
// connection point), which WPS Presentation may mirror. The sink is the
// tool's own; it only records what came and wakes the poller thread: the
// program calls it from its own thread of control, and no read, wait or call
// back into the program may happen inside that call.

#include "common/WinHandles.h"

#include <ocidl.h>
#include <olectl.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

namespace tpt {

// EApplication's interface id.
inline constexpr IID kEApplicationIid = {
    0x914934C2, 0x5A91, 0x11CF, {0x87, 0x00, 0x00, 0xAA, 0x00, 0x60, 0x26, 0x3B}};

// The events of EApplication that the tool listens to.
inline constexpr DISPID kSlideShowBegin = 2011;
inline constexpr DISPID kSlideShowNextSlide = 2013;
inline constexpr DISPID kSlideShowEnd = 2014;
inline constexpr DISPID kSlideShowNextClick = 2019;
inline constexpr DISPID kSlideShowOnNext = 2023;
inline constexpr DISPID kSlideShowOnPrevious = 2024;

// What an event means to the tool.
enum class ShowEventKind {
    Other,      // not one the tool acts on
    Slide,      // the slide changed, or is about to (read the position now)
    ShowBegun,  // a show began or ended: look for the show window now
    ShowEnded,
};

ShowEventKind KindOfEvent(DISPID event) noexcept;

// What the sink records, shared by the sink (called on any thread) and the
// poller thread. It outlives both as long as either holds it.
class ShowEventInbox {
  public:
    ShowEventInbox() : wake_(::CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

    // From the sink: counts the event and wakes the poller.
    void Record(ShowEventKind kind) noexcept;
    // Set when something came (auto-reset); null when it could not be made.
    HANDLE Wake() const noexcept { return wake_.get(); }
    // Slide events so far.
    uint32_t SlideEvents() const noexcept { return slideEvents_.load(); }
    // Any event so far.
    uint32_t AllEvents() const noexcept { return allEvents_.load(); }
    // A show began or ended since the last call.
    bool TakeShowChange() noexcept { return showChange_.exchange(false); }

  private:
    UniqueHandle wake_;
    std::atomic<uint32_t> slideEvents_{0};
    std::atomic<uint32_t> allEvents_{0};
    std::atomic<bool> showChange_{false};
};

// The sink given to the program: IDispatch answering EApplication's calls.
// Free-threaded: it touches nothing but the inbox.
ComPtr<IDispatch> MakeShowEventSink(std::shared_ptr<ShowEventInbox> inbox);

// How often the followed program is read: every 2 s while it is followed by
// its events, every 400 ms where advising failed or it sent no event for a
// turn that a read then found (an event may come just after that read, so it
// is given a second first). Pure logic.
class EventFollowing {
  public:
    static constexpr uint32_t kPollingMs = 400;
    static constexpr uint32_t kFollowingMs = 2000;
    static constexpr uint64_t kEventGraceMs = 1000;

    // A program was advised (ok) or could not be: a new program's reads begin.
    void Advised(bool ok) noexcept {
        connected_ = ok;
        trusted_ = ok;
        lastPosition_ = 0;
        suspectAt_.reset();
    }
    void Disconnected() noexcept { Advised(false); }
    // A read found this position; the counts of slide events so far when it
    // began and when it ended. A turn's event may come while the read before
    // it is under way, so a turn counts as told when any slide event came
    // since the read before began.
    void Read(int position, uint32_t eventsAtStart, uint32_t eventsAtEnd, uint64_t now) noexcept {
        if (connected_ && trusted_ && !suspectAt_ && lastPosition_ > 0 && position > 0 &&
            position != lastPosition_ && eventsAtEnd == eventsAtLastStart_) {
            suspectAt_ = now;
            suspectEvents_ = eventsAtEnd;
        }
        eventsAtLastStart_ = eventsAtStart;
        if (position > 0)
            lastPosition_ = position;
    }
    // True once, when a turn found without its event is taken as the program's
    // silence (no slide event came within the grace).
    bool CheckSilence(uint32_t slideEvents, uint64_t now) noexcept {
        if (!suspectAt_)
            return false;
        if (slideEvents != suspectEvents_) {
            // The turn's event came late: it belongs to the turn already read.
            suspectAt_.reset();
            eventsAtLastStart_ = slideEvents;
            return false;
        }
        if (now - *suspectAt_ < kEventGraceMs)
            return false;
        suspectAt_.reset();
        trusted_ = false;
        return true;
    }
    uint32_t PeriodMs() const noexcept {
        return connected_ && trusted_ && !suspectAt_ ? kFollowingMs : kPollingMs;
    }
    bool Connected() const noexcept { return connected_; }

  private:
    bool connected_ = false;
    bool trusted_ = false;
    int lastPosition_ = 0;
    uint32_t eventsAtLastStart_ = 0;
    std::optional<uint64_t> suspectAt_;
    uint32_t suspectEvents_ = 0;
};

// One advised connection; undone by Unadvise, or as it goes (a call into the
// program: let it go where a program that hangs cannot hold anyone who waits
// for it, in the apartment that advised it).
class ShowEventConnection {
  public:
    ShowEventConnection() = default;
    ~ShowEventConnection() { Unadvise(); }
    ShowEventConnection(const ShowEventConnection&) = delete;
    ShowEventConnection& operator=(const ShowEventConnection&) = delete;

    // Advises the sink on the application's EApplication connection point;
    // the reason on failure (E_NOINTERFACE: no connection points at all).
    HRESULT Advise(IDispatch* application, IDispatch* sink);
    void Unadvise();
    bool Connected() const noexcept { return cookie_ != 0; }

  private:
    ComPtr<IConnectionPoint> point_;
    DWORD cookie_ = 0;
};

}  // namespace tpt

#include "tool/show/PresentationPoller.h"

#include "common/Log.h"
#include "tool/show/BulkReads.h"
#include "tool/show/ReaderThread.h"
#include "tool/show/ShowEvents.h"

#include <algorithm>
#include <optional>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

namespace tpt {
namespace {

constexpr DWORD kReadPeriodMs = EventFollowing::kPollingMs;
// The wait before the next read while the bulk reads are under way, or after
// a read whose position and slide did not hold still: as without events.
constexpr DWORD kSoonMs = EventFollowing::kPollingMs;

// Waits up to the period, handling every message that arrives meanwhile;
// false when stop was signalled. A wake ends the wait early.
bool WaitAnswering(HANDLE stop, HANDLE wake, HANDLE showEvent, DWORD periodMs) noexcept {
    const uint64_t until = ::GetTickCount64() + periodMs;
    const HANDLE events[3] = {stop, wake, showEvent};
    const DWORD count = showEvent ? 3 : 2;
    for (;;) {
        const uint64_t now = ::GetTickCount64();
        const DWORD left = now >= until ? 0 : static_cast<DWORD>(until - now);
        // Also for messages already in the queue that a call into COM saw but left.
        const DWORD woke =
            ::MsgWaitForMultipleObjectsEx(count, events, left, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (woke == WAIT_OBJECT_0)
            return false;
        if (woke != WAIT_OBJECT_0 + count)
            return true;  // woken, the period is over (or the wait failed: read again)
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT)
                continue;  // nothing here ends by a quit message
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
}

}  // namespace

// What the thread uses. It holds its own reference, so a thread left behind
// by Stop keeps all it touches alive after the poller is gone.
struct PresentationPoller::Shared {
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> enabled{false};
    std::atomic<uint32_t> generation{0};
    std::atomic<HWND> trackedWindow{nullptr};
    std::atomic<DWORD> threadId{0};
    std::atomic<int> moveTo{0};
    std::function<void(const PositionReport&)> onReport;
    std::function<void()> onThreadStart;
    std::function<void()> onShowChange;
    bool followEvents = true;
    UniqueHandle stop;      // set by Stop: the wait between reads ends at once
    UniqueHandle wake;      // set by MoveTo: the next read comes at once
    UniqueHandle finished;  // set as the thread body returns
};

std::shared_ptr<PresentationPoller::Shared> PresentationPoller::MakeShared() {
    return std::make_shared<Shared>();
}

PresentationPoller::~PresentationPoller() {
    Stop();
}

void PresentationPoller::SetEnabled(bool on) noexcept {
    shared_->enabled.store(on);
}

bool PresentationPoller::Enabled() const noexcept {
    return shared_->enabled.load();
}

void PresentationPoller::SetGeneration(uint32_t generation) noexcept {
    shared_->generation.store(generation);
}

void PresentationPoller::SetTrackedWindow(HWND window) noexcept {
    shared_->trackedWindow.store(window);
}

void PresentationPoller::MoveTo(int position) noexcept {
    shared_->moveTo.store(position);
    if (shared_->wake)
        ::SetEvent(shared_->wake.get());
}

DWORD PresentationPoller::ThreadId() const noexcept {
    return thread_.joinable() ? shared_->threadId.load() : 0;
}

void PresentationPoller::Start() {
    if (thread_.joinable())
        return;
    // A left-behind thread keeps its own state; a new one starts afresh.
    auto shared = MakeShared();
    shared->enabled.store(shared_->enabled.load());
    shared->generation.store(shared_->generation.load());
    shared->trackedWindow.store(shared_->trackedWindow.load());
    shared->onReport = onReport;
    shared->onThreadStart = onThreadStart;
    shared->onShowChange = onShowChange;
    shared->followEvents = followEvents;
    shared->stop.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    shared->finished.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    shared->wake.reset(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
    if (!shared->stop || !shared->finished || !shared->wake)
        return;  // no thread: no reads, as when no presentation program answers
    shared_ = shared;
    try {
        thread_ = std::thread([shared] { Run(shared); });
    } catch (const std::system_error&) {
        // No thread: no reads, as when no presentation program answers.
    }
}

bool PresentationPoller::Stop(std::chrono::milliseconds wait) {
    shared_->stopRequested.store(true);
    if (shared_->stop)
        ::SetEvent(shared_->stop.get());
    if (!thread_.joinable())
        return true;
    // Joining itself would deadlock; the thread ends after the current report.
    if (thread_.get_id() == std::this_thread::get_id())
        return false;
    const DWORD waited =
        ::WaitForSingleObject(shared_->finished.get(), static_cast<DWORD>(wait.count()));
    if (waited == WAIT_OBJECT_0) {
        thread_.join();
        return true;
    }
    thread_.detach();
    return false;
}

void PresentationPoller::Run(const std::shared_ptr<Shared>& shared) noexcept {
    shared->threadId.store(::GetCurrentThreadId());
    {
        ScopedCoInit apartment(COINIT_APARTMENTTHREADED);
        try {
            if (shared->onThreadStart)
                shared->onThreadStart();
        } catch (...) {
        }
        AutomationMemory memory;
        std::shared_ptr<ReaderThread> reader;
        std::set<std::wstring> saidUnanswered;
        std::set<std::wstring> saidSilent;
        // The deck and the show's range, read a part at a time.
        BulkReads bulk;
        // The shown slide's ID as told last, and a move whose report was not
        // told (told with the next one).
        int lastSlideId = 0;
        // Slide events when the last read began: a read that a turn brought
        // reads the position alone, so that it is told at once.
        uint32_t eventsAtLastRead = 0;
        int untoldMove = 0;
        bool untoldMoved = false;
        // The program followed by its events. The connection is touched on the
        // reader thread only, and let go there: a reader given up takes it along.
        auto inbox = std::make_shared<ShowEventInbox>();
        struct Connection {
            ShowEventConnection link;
            std::wstring program;  // the program advised (or tried), empty when none
            KeptShow kept;         // the show read last, read again directly
        };
        bool showKept = false;  // the connection keeps a show
        auto connection = std::make_shared<Connection>();
        EventFollowing following;
        // Readers given up, with the program each was calling: once the
        // reader has ended (its call came back, its connection undone), the
        // program answers again.
        struct GivenUp {
            std::shared_ptr<ReaderThread> reader;
            std::wstring program;
        };
        std::vector<GivenUp> givenUp;
        // Runs a job on the reader within the deadline; false (the reader and
        // the connection given up) when it did not come back in time.
        auto onReader = [&](std::function<void()> job, uint64_t began) {
            if (!reader)
                reader = ReaderThread::Start();
            if (reader && reader->Do(std::move(job), began + kReadDeadline.count()))
                return true;
            if (reader) {
                // The connection goes with the reader: undone once its call returns.
                reader->Retire([given = std::move(connection)] { (void)given; });
            }
            connection = std::make_shared<Connection>();
            reader.reset();
            showKept = false;
            following.Disconnected();
            return false;
        };
        auto unadvise = [&] {
            if (connection->program.empty() && !showKept)
                return;
            showKept = false;
            if (onReader(
                    [c = connection] {
                        c->link.Unadvise();
                        c->program.clear();
                        c->kept = KeptShow{};
                    },
                    ::GetTickCount64()))
                following.Disconnected();
        };
        while (!shared->stopRequested) {
            std::erase_if(givenUp, [&](const GivenUp& g) {
                if (!g.reader->Finished())
                    return false;
                memory.AnsweredAgain(g.program);
                return true;
            });
            bool soon = false;  // the next read comes before the period is over
            if (shared->enabled) {
                try {
                    PositionReport report;
                    report.generation = shared->generation.load();
                    report.readBegan = ::GetTickCount64();
                    ReadRequest request;
                    request.bulk = bulk.Next(report.generation, report.readBegan);
                    request.lastSlideId = lastSlideId;
                    request.gotoSlide = shared->moveTo.exchange(0);
                    report.moveAsked = request.gotoSlide;
                    const uint32_t eventsAtStart = inbox->SlideEvents();
                    if (eventsAtStart != eventsAtLastRead || request.gotoSlide > 0)
                        request.bulk = BulkStep{};  // the bulk part comes with the next read
                    eventsAtLastRead = eventsAtStart;
                    if (!reader)
                        reader = ReaderThread::Start();
                    // What the read works on is its own, so that a read left
                    // behind touches nothing of this thread's.
                    struct Job {
                        AutomationMemory memory;
                        ShowReading reading;
                        bool advised = false;  // advising was tried
                        bool kept = false;     // the connection keeps the show read
                        HRESULT adviseResult = S_OK;
                    };
                    auto job = std::make_shared<Job>();
                    job->memory = memory;
                    std::weak_ptr<ReaderThread> watched = reader;
                    request.calling = [watched](const std::wstring& key) {
                        if (auto r = watched.lock())
                            r->SetCalling(key);
                    };
                    const HWND tracked = shared->trackedWindow.load();
                    const uint64_t began = report.readBegan;
                    const bool followEvents = shared->followEvents;
                    // The connection is held by the job alone besides this
                    // thread's own reference, and so let go on the reader thread.
                    auto work = [job, tracked, began, request, c = connection, inbox,
                                 followEvents] {
                        job->reading = ReadKeptShow(tracked, c->kept, &job->memory, began, request);
                        job->kept = c->kept.window.get() != nullptr;
                        // The program's objects stay in this apartment.
                        const ComPtr<IDispatch> application = std::move(job->reading.application);
                        job->reading.application.reset();
                        job->reading.showWindow.reset();
                        // The program read is the one followed by its events:
                        // a change of program undoes the old connection first.
                        const std::wstring& program = job->reading.program;
                        if (!followEvents || !application || program == c->program)
                            return;
                        c->link.Unadvise();
                        c->program = program;
                        job->advised = true;
                        job->adviseResult =
                            c->link.Advise(application.get(), MakeShowEventSink(inbox).get());
                    };
                    ShowReading reading;
                    const std::shared_ptr<ReaderThread> readerOfThisRead = reader;
                    if (onReader(std::move(work), began)) {
                        memory = job->memory;
                        showKept = job->kept;
                        reading = std::move(job->reading);
                        if (job->advised)
                            following.Advised(SUCCEEDED(job->adviseResult));
                        following.Read(reading.position, eventsAtStart, inbox->SlideEvents(),
                                       ::GetTickCount64());
                        bulk.Took(request.bulk, reading.bulk, ::GetTickCount64());
                    } else {
                        const std::wstring program =
                            readerOfThisRead ? readerOfThisRead->Calling() : std::wstring();
                        if (readerOfThisRead && !program.empty())
                            givenUp.push_back({readerOfThisRead, program});
                        memory.Unanswered(program, ::GetTickCount64());
                        reading.failure = {AutomationStep::Unanswered, RPC_E_TIMEOUT};
                        bulk.TimedOut(request.bulk, ::GetTickCount64());
                        if (saidUnanswered.insert(program).second) {
                            Log::Write(L"automation: " +
                                       (program.empty() ? std::wstring(L"a program") : program) +
                                       L" did not answer within " +
                                       std::to_wstring(kReadDeadline.count()) +
                                       L" ms; the others are read, it is asked again in " +
                                       std::to_wstring(AutomationMemory::kUnansweredSkipMs / 1000) +
                                       L" s");
                        }
                    }
                    soon = bulk.UnderWay(::GetTickCount64());
                    // What the bulk reads found holds for the deck they were read of.
                    const bool ofTheDeck = reading.count > 0 && reading.count == bulk.DeckCount();
                    report.position = reading.position;
                    // The show's own slides, as long as the deck is the one they were read of.
                    report.count =
                        ofTheDeck && bulk.ShowCount() > 0 ? bulk.ShowCount() : reading.count;
                    report.slideId = reading.slideId;
                    report.viewState = reading.viewState;
                    report.window = reading.window;
                    report.presentationName = std::move(reading.presentationName);
                    report.fullName = std::move(reading.fullName);
                    if (ofTheDeck && bulk.DeckToTell()) {
                        report.deckRead = true;
                        report.aspect = bulk.Aspect();
                        report.slideIds = bulk.SlideIds();
                    }
                    if (ofTheDeck)
                        report.showIsDeck = bulk.ShowIsDeckToTell();
                    report.moved = reading.moved;
                    report.failure = reading.failure;
                    if (reading.raced) {
                        // The position and the slide may not belong together:
                        // not told; read again at once. A move made is told then.
                        if (report.moveAsked > 0) {
                            untoldMove = report.moveAsked;
                            untoldMoved = report.moved;
                        }
                        soon = true;
                    } else {
                        if (report.moveAsked == 0 && untoldMove > 0) {
                            report.moveAsked = untoldMove;
                            report.moved = untoldMoved;
                        }
                        untoldMove = 0;
                        if (shared->onReport)
                            shared->onReport(report);
                        if (ofTheDeck)
                            bulk.Told();
                        if (report.slideId != 0)
                            lastSlideId = report.slideId;
                    }
                } catch (...) {
                    // A failing receiver must not end the reads.
                }
            } else {
                // No show followed: the program is not followed either.
                unadvise();
            }
            if (following.CheckSilence(inbox->SlideEvents(), ::GetTickCount64()) &&
                saidSilent.insert(connection->program).second) {
                Log::Write(L"automation: " + connection->program +
                           L" sent no event for a turn that a read found; read every " +
                           std::to_wstring(kReadPeriodMs) + L" ms");
            }
            DWORD period = shared->enabled ? following.PeriodMs() : kReadPeriodMs;
            if (shared->enabled && soon)
                period = std::min(period, kSoonMs);
            if (shared->stopRequested ||
                !WaitAnswering(shared->stop.get(), shared->wake.get(), inbox->Wake(), period))
                break;
            if (inbox->TakeShowChange() && shared->onShowChange) {
                try {
                    shared->onShowChange();
                } catch (...) {
                }
            }
        }
        unadvise();
        if (reader)
            reader->Retire([given = std::move(connection)] { (void)given; });
    }
    ::SetEvent(shared->finished.get());
}

}  // namespace tpt

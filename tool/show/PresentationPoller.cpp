#include "tool/show/PresentationPoller.h"

#include "common/Log.h"
#include "common/ProcessMta.h"
#include "tool/show/ShowEvents.h"

#include <mutex>
#include <vector>
#include <optional>
#include <set>
#include <system_error>

namespace tpt {
namespace {

constexpr DWORD kReadPeriodMs = EventFollowing::kPollingMs;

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

// Waits for the handle up to the deadline, answering messages meanwhile; false
// when it passed first.
bool WaitAnsweringFor(HANDLE handle, uint64_t until) noexcept {
    for (;;) {
        const uint64_t now = ::GetTickCount64();
        const DWORD left = now >= until ? 0 : static_cast<DWORD>(until - now);
        const DWORD woke =
            ::MsgWaitForMultipleObjectsEx(1, &handle, left, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (woke == WAIT_OBJECT_0)
            return true;
        if (woke != WAIT_OBJECT_0 + 1)
            return false;
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT)
                continue;
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
}

// The thread the calls into the presentation programs are made on, in the
// multithreaded apartment: a program that stops answering holds this thread
// alone. The poller hands it one job at a time and waits for it with a
// deadline; a reader that misses it is left to end by itself whenever its
// call comes back, holding its own reference of everything it touches.
class Reader {
  public:
    static std::shared_ptr<Reader> Start() {
        // Readers come and go (one given up, the next started) while the
        // programs still hold and call the event sinks made in the apartment.
        KeepProcessMta();
        auto reader = std::make_shared<Reader>();
        reader->go_.reset(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
        reader->done_.reset(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
        if (!reader->go_ || !reader->done_)
            return nullptr;
        try {
            std::thread([reader] { reader->Run(); }).detach();
        } catch (const std::system_error&) {
            return nullptr;
        }
        return reader;
    }

    // Runs the job on the reader thread; false when it did not end by the
    // deadline (the reader is then of no further use).
    bool Do(std::function<void()> job, uint64_t until) {
        {
            std::lock_guard lock(mutex_);
            job_ = std::move(job);
            calling_.clear();
        }
        ::SetEvent(go_.get());
        return WaitAnsweringFor(done_.get(), until);
    }
    // The program the job called last (see ReadRequest::calling).
    std::wstring Calling() {
        std::lock_guard lock(mutex_);
        return calling_;
    }
    void SetCalling(const std::wstring& key) {
        std::lock_guard lock(mutex_);
        calling_ = key;
    }
    // Jobs that have come back, also after their deadline.
    uint32_t Ended() const noexcept { return ended_.load(); }
    // The thread ends after its job, or at once when it has none.
    void Quit() {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        ::SetEvent(go_.get());
    }

  private:
    void Run() noexcept {
        ScopedCoInit apartment(COINIT_MULTITHREADED);
        for (;;) {
            ::WaitForSingleObject(go_.get(), INFINITE);
            std::function<void()> job;
            {
                std::lock_guard lock(mutex_);
                if (quit_ && !job_)
                    break;
                job = std::move(job_);
                job_ = nullptr;
            }
            try {
                if (job)
                    job();
            } catch (...) {
            }
            job = nullptr;  // what the job holds goes here, in this apartment
            ended_.fetch_add(1);
            ::SetEvent(done_.get());
            std::lock_guard lock(mutex_);
            if (quit_)
                break;
        }
    }

    std::atomic<uint32_t> ended_{0};
    std::mutex mutex_;
    std::function<void()> job_;
    std::wstring calling_;
    bool quit_ = false;
    UniqueHandle go_;
    UniqueHandle done_;
};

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
        std::shared_ptr<Reader> reader;
        std::set<std::wstring> saidUnanswered;
        std::set<std::wstring> saidSilent;
        // The deck is read once per show and again when its slide count changes.
        std::optional<uint32_t> deckGeneration;
        int deckCount = 0;
        // The program followed by its events. The connection is touched on the
        // reader thread only; a reader left behind keeps its own reference.
        auto inbox = std::make_shared<ShowEventInbox>();
        struct Connection {
            ShowEventConnection link;
            std::wstring program;  // the program advised (or tried), empty when none
            KeptShow kept;         // the show read last, read again directly
        };
        bool showKept = false;  // the connection keeps a show
        auto connection = std::make_shared<Connection>();
        EventFollowing following;
        // Runs a job on the reader within the deadline; false (the reader and
        // the connection given up) when it did not come back in time.
        // Readers given up, with the program each was calling and how many
        // jobs it had ended then: once the call comes back, the program
        // answers again.
        struct GivenUp {
            std::shared_ptr<Reader> reader;
            std::wstring program;
            uint32_t ended = 0;
        };
        std::vector<GivenUp> givenUp;
        auto onReader = [&](std::function<void()> job, uint64_t began) {
            if (!reader)
                reader = Reader::Start();
            if (reader && reader->Do(std::move(job), began + kReadDeadline.count()))
                return true;
            if (reader)
                reader->Quit();
            reader.reset();
            connection = std::make_shared<Connection>();
            showKept = false;
            following.Disconnected();
            return false;
        };
        auto unadvise = [&] {
            if (connection->program.empty() && !showKept)
                return;
            std::shared_ptr<Connection> c = connection;
            showKept = false;
            if (onReader(
                    [c] {
                        c->link.Unadvise();
                        c->program.clear();
                        c->kept = KeptShow{};
                    },
                    ::GetTickCount64()))
                following.Disconnected();
        };
        // How many slides the show runs through, read once after the deck.
        bool rangeRead = false;  // for rangeGeneration
        uint32_t rangeGeneration = 0;
        int showCount = 0;
        while (!shared->stopRequested) {
            std::erase_if(givenUp, [&](const GivenUp& g) {
                if (g.reader->Ended() == g.ended)
                    return false;
                memory.AnsweredAgain(g.program);
                return true;
            });
            if (shared->enabled) {
                try {
                    PositionReport report;
                    report.generation = shared->generation.load();
                    report.readBegan = ::GetTickCount64();
                    ReadRequest request;
                    request.deck = report.generation != deckGeneration;
                    // The read after the deck's: each read stays short.
                    request.showRange =
                        !request.deck && (!rangeRead || report.generation != rangeGeneration);
                    request.gotoSlide = shared->moveTo.exchange(0);
                    report.moveAsked = request.gotoSlide;
                    if (!reader)
                        reader = Reader::Start();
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
                    std::weak_ptr<Reader> watched = reader;
                    request.calling = [watched](const std::wstring& key) {
                        if (auto r = watched.lock())
                            r->SetCalling(key);
                    };
                    const HWND tracked = shared->trackedWindow.load();
                    const uint64_t began = report.readBegan;
                    const bool followEvents = shared->followEvents;
                    std::shared_ptr<Connection> c = connection;
                    const uint32_t eventsAtStart = inbox->SlideEvents();
                    auto work = [job, tracked, began, request, c, inbox, followEvents] {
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
                    const std::shared_ptr<Reader> readerOfThisRead = reader;
                    if (onReader(work, began)) {
                        memory = job->memory;
                        showKept = job->kept;
                        reading = std::move(job->reading);
                        if (job->advised)
                            following.Advised(SUCCEEDED(job->adviseResult));
                        following.Read(reading.position, eventsAtStart, inbox->SlideEvents(),
                                       ::GetTickCount64());
                    } else {
                        const std::wstring program =
                            readerOfThisRead ? readerOfThisRead->Calling() : std::wstring();
                        if (readerOfThisRead && !program.empty())
                            givenUp.push_back(
                                {readerOfThisRead, program, readerOfThisRead->Ended()});
                        memory.Unanswered(program, ::GetTickCount64());
                        reading.failure = {AutomationStep::Unanswered, RPC_E_TIMEOUT};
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
                    if (reading.deckRead && reading.count > 0) {
                        deckGeneration = report.generation;
                        deckCount = reading.count;
                        rangeRead = false;
                        showCount = 0;
                    } else if (reading.count > 0 && reading.count != deckCount) {
                        deckGeneration.reset();  // read again with the next read
                        showCount = 0;
                    } else if (request.showRange && reading.count > 0) {
                        rangeRead = true;
                        rangeGeneration = report.generation;
                        showCount = reading.showCount;
                    }
                    report.position = reading.position;
                    // The show's own slides, as long as the deck is the one they were read of.
                    report.count =
                        reading.count == deckCount && showCount > 0 ? showCount : reading.count;
                    report.slideId = reading.slideId;
                    report.viewState = reading.viewState;
                    report.window = reading.window;
                    report.presentationName = std::move(reading.presentationName);
                    report.fullName = std::move(reading.fullName);
                    report.deckRead = reading.deckRead;
                    report.aspect = reading.aspect;
                    report.slideIds = std::move(reading.slideIds);
                    if (request.showRange && reading.showIsDeck)
                        report.showIsDeck = reading.showIsDeck;
                    report.moved = reading.moved;
                    report.failure = reading.failure;
                    if (shared->onReport)
                        shared->onReport(report);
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
            const DWORD period = shared->enabled ? following.PeriodMs() : kReadPeriodMs;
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
            reader->Quit();
    }
    ::SetEvent(shared->finished.get());
}

}  // namespace tpt

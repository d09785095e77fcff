#include "tool/show/PresentationPoller.h"

#include <optional>
#include <system_error>

namespace tpt {
namespace {

constexpr DWORD kReadPeriodMs = 400;

// Waits up to the period, handling every message that arrives meanwhile;
// false when stop was signalled. A wake ends the wait early.
bool WaitAnswering(HANDLE stop, HANDLE wake, DWORD periodMs) noexcept {
    const uint64_t until = ::GetTickCount64() + periodMs;
    const HANDLE events[2] = {stop, wake};
    for (;;) {
        const uint64_t now = ::GetTickCount64();
        const DWORD left = now >= until ? 0 : static_cast<DWORD>(until - now);
        // Also for messages already in the queue that a call into COM saw but left.
        const DWORD woke =
            ::MsgWaitForMultipleObjectsEx(2, events, left, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (woke == WAIT_OBJECT_0)
            return false;
        if (woke != WAIT_OBJECT_0 + 2)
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
        // The deck is read once per show and again when its slide count changes.
        std::optional<uint32_t> deckGeneration;
        int deckCount = 0;
        // How many slides the show runs through, read once after the deck.
        bool rangeRead = false;  // for rangeGeneration
        uint32_t rangeGeneration = 0;
        int showCount = 0;
        while (!shared->stopRequested) {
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
                    ShowReading reading =
                        ReadShow(shared->trackedWindow.load(), &memory, report.readBegan, request);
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
                    report.window = reading.window;
                    report.presentationName = std::move(reading.presentationName);
                    report.fullName = std::move(reading.fullName);
                    report.deckRead = reading.deckRead;
                    report.aspect = reading.aspect;
                    report.slideIds = std::move(reading.slideIds);
                    report.moved = reading.moved;
                    report.failure = reading.failure;
                    if (shared->onReport)
                        shared->onReport(report);
                } catch (...) {
                    // A failing receiver must not end the reads.
                }
            }
            if (shared->stopRequested ||
                !WaitAnswering(shared->stop.get(), shared->wake.get(), kReadPeriodMs))
                break;
        }
    }
    ::SetEvent(shared->finished.get());
}

}  // namespace tpt

#include "tool/annotations/AnnotationWriter.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

#include "common/DetachedWorker.h"
#include "common/JobQueue.h"
#include "common/Log.h"
#include "common/WinHandles.h"
#include "tool/annotations/PageWriter.h"
#include "tool/annotations/SlideCapture.h"

namespace tpt {

namespace {

struct TakeJob {
    HWND window = nullptr;
    int page = 0;
    uint32_t epoch = 0;
    bool beforeTurn = false;
};
struct WriteJob {
    std::wstring folderName;
    std::vector<PageInk> pages;
};
struct RemoveJob {
    std::wstring folderName;
    std::wstring fileName;
};
struct ForgetJob {};
struct DropRecentJob {
    uint64_t tick = 0;
};
struct PruneJob {};
using Job = std::variant<TakeJob, WriteJob, RemoveJob, ForgetJob, DropRecentJob, PruneJob>;

// A page's slide picture and when it was taken.
struct TakenSlide {
    std::vector<uint8_t> png;
    uint64_t tick = 0;
    bool beforeTurn = false;
};

}  // namespace

// Shared with the thread, which may outlive the writer when a show hangs it.
struct AnnotationWriter::State : JobQueue<Job> {
    std::atomic<uint32_t> epoch{0};
    std::vector<SlideReport> slideReports;
    // The picture being taken now, if any: a turn asked for after it began
    // finds it the slide before the turn (beforeTurn set by TakeSlide).
    std::optional<TakeJob> running;
    std::function<uint64_t()> clock;
    // Thread only: each page's latest slide, and the one it replaced for as
    // long as a late turn may still drop the latest (kLateTurnMs): one
    // picture per page otherwise.
    std::map<int, TakenSlide> slides;
    std::map<int, TakenSlide> earlier;
    std::atomic<size_t> heldSlides{0};  // slides and earlier, for any thread
    void PruneEarlier();
    uint32_t show = 0;  // thread only: counts ForgetSlides
    // Composes, encodes and writes the pages on a thread of its own; lives as
    // long as this thread may give it work.
    PageWriter pages;
    // Thread only: a show that did not answer was said in the log (once a show).
    bool hungSaid = false;

    uint64_t Now() const { return clock ? clock() : ::GetTickCount64(); }

    void Run() noexcept;
    void RunJobs();
    void Do(TakeJob& job);
    void Do(WriteJob& job);
    void Do(RemoveJob& job) {
        pages.Remove(show, std::move(job.folderName), std::move(job.fileName));
    }
    void Do(PruneJob&) {}  // pruned after every job
    void Do(ForgetJob&) {
        hungSaid = false;
        ++show;
        slides.clear();
        earlier.clear();
        std::lock_guard<std::mutex> guard(lock);
        slideReports.clear();
    }
    void Report(int page, SlideOutcome outcome) noexcept;
    void Do(DropRecentJob& job);
};

void AnnotationWriter::State::Report(int page, SlideOutcome outcome) noexcept {
    try {
        std::lock_guard<std::mutex> guard(lock);
        slideReports.push_back(SlideReport{page, outcome});
    } catch (...) {
        // Without memory the page is not told of; its ink is written on a plain ground.
    }
}

void AnnotationWriter::State::Do(TakeJob& job) {
    // Every picture asked for is answered, so that a page is never left
    // believing it has its slide.
    SlideOutcome outcome = SlideOutcome::Failed;
    try {
        // What the picture shows is the slide of when its capture began.
        const uint64_t began = Now();
        SlideCaptureFailure why = SlideCaptureFailure::NoPicture;
        std::optional<Pixels> slide = SlideCapture::Take(job.window, &why);
        {
            std::lock_guard<std::mutex> guard(lock);
            if (running)
                job.beforeTurn = running->beforeTurn;
            running.reset();
        }
        if (!job.beforeTurn && epoch.load() != job.epoch) {
            // The show may have turned while the picture was taken: it could be either slide.
            outcome = SlideOutcome::Overtaken;
        } else if (!slide && why == SlideCaptureFailure::NotAnswering) {
            // Not waited for: the page's ink goes on a plain ground unless an
            // earlier picture of its slide is there, and other pictures go on.
            outcome = SlideOutcome::GivenUp;
            if (!hungSaid) {
                hungSaid = true;
                Log::Write(L"slide picture given up: the show did not answer within " +
                           std::to_wstring(SlideCapture::kAnswerMs) + L" ms (page " +
                           std::to_wstring(job.page) +
                           L"); its ink is kept on a plain ground unless an earlier picture "
                           L"of the slide is there");
            }
        } else if (slide) {
            TakenSlide taken{EncodePng(*slide), began, job.beforeTurn};
            if (!taken.png.empty()) {
                // One taken before the tool's own turn is never dropped: the
                // one it replaces is not needed then.
                auto it = slides.find(job.page);
                if (it != slides.end() && !taken.beforeTurn)
                    earlier[job.page] = std::move(it->second);
                else
                    earlier.erase(job.page);
                slides[job.page] = std::move(taken);
                outcome = SlideOutcome::Kept;
            }
        }
    } catch (...) {
        // Out of memory: the page is told the picture failed.
    }
    Report(job.page, outcome);
}

void AnnotationWriter::State::PruneEarlier() {
    const uint64_t now = Now();
    for (auto it = earlier.begin(); it != earlier.end();) {
        auto latest = slides.find(it->first);
        if (latest == slides.end() || latest->second.tick + kLateTurnMs <= now)
            it = earlier.erase(it);
        else
            ++it;
    }
}

void AnnotationWriter::State::Do(DropRecentJob& job) {
    // Begun after the drop was asked for counts as recent too: never a wrap-around.
    auto recent = [&job](const TakenSlide& taken) { return taken.tick + kLateTurnMs > job.tick; };
    std::vector<int> lost;
    for (auto it = slides.begin(); it != slides.end();) {
        if (it->second.beforeTurn || !recent(it->second)) {
            ++it;
            continue;
        }
        auto before = earlier.find(it->first);
        if (before != earlier.end() && !recent(before->second)) {
            it->second = std::move(before->second);
            earlier.erase(before);
            ++it;
        } else {
            if (before != earlier.end())
                earlier.erase(before);
            lost.push_back(it->first);
            it = slides.erase(it);
        }
    }
    for (int page : lost)
        Report(page, SlideOutcome::Overtaken);
}

void AnnotationWriter::State::Do(WriteJob& job) {
    // Each page goes with a copy of its slide's picture: the page thread
    // decodes it, and this one goes on taking pictures meanwhile.
    std::vector<PageToWrite> toWrite;
    toWrite.reserve(job.pages.size());
    for (PageInk& ink : job.pages) {
        PageToWrite page{std::move(ink), {}};
        if (!page.ink.board) {
            if (auto it = slides.find(page.ink.page); it != slides.end())
                page.slidePng = it->second.png;
        }
        toWrite.push_back(std::move(page));
    }
    pages.Write(show, std::move(job.folderName), std::move(toWrite));
}

void AnnotationWriter::State::RunJobs() {
    for (;;) {
        Job job;
        // The pictures a late turn can no longer drop go after a while.
        std::optional<std::chrono::milliseconds> pruneAfter;
        if (!earlier.empty())
            pruneAfter = std::chrono::milliseconds(kLateTurnMs);
        const bool taken = Next(job, pruneAfter, PruneJob{}, [this](const Job& next) {
            running.reset();
            if (auto* take = std::get_if<TakeJob>(&next))
                running = *take;
        });
        if (!taken)
            return;  // stopping
        try {
            std::visit([this](auto& j) { Do(j); }, job);
            if (!std::holds_alternative<DropRecentJob>(job))
                PruneEarlier();
        } catch (...) {
            // A job that ran out of memory is lost; the next one may fare better.
        }
        heldSlides = slides.size() + earlier.size();
    }
}

void AnnotationWriter::State::Run() noexcept {
    {
        // The shell's folder lookup and GDI+'s encoders want COM on this thread.
        ScopedCoInit com;
        RunJobs();
    }
    WorkerDone(*this);
}

AnnotationWriter::AnnotationWriter() : state(std::make_shared<State>()) {}

AnnotationWriter::~AnnotationWriter() {
    Stop();
}

void AnnotationWriter::Start() {
    StartWorker(state, [this] {
        state->pages.onWriteFailed = onWriteFailed;
        state->pages.Start();
    });
}

bool AnnotationWriter::Stop(DWORD timeoutMs) {
    const uint64_t began = ::GetTickCount64();
    const bool takerDone = StopWorker(*state, timeoutMs);
    // The pages the taker handed over are written in what is left of the time.
    const uint64_t spent = ::GetTickCount64() - began;
    const DWORD left = spent < timeoutMs ? static_cast<DWORD>(timeoutMs - spent) : 0;
    const bool pagesDone = state->pages.Stop(left);
    return takerDone && pagesDone;
}

void AnnotationWriter::TakeSlide(HWND window, int page, bool beforeTurn) {
    state->Amend([&](std::deque<Job>& jobs) {
        const uint32_t now = state->epoch.load();
        if (beforeTurn) {
            // The same slide asked for since the last turn, being taken or not
            // begun yet: it is the one before this turn.
            std::optional<TakeJob>& running = state->running;
            if (running && running->page == page && running->window == window &&
                running->epoch == now) {
                running->beforeTurn = true;
                return;
            }
            for (Job& queued : jobs) {
                auto* take = std::get_if<TakeJob>(&queued);
                if (take && take->page == page && take->window == window && take->epoch == now) {
                    take->beforeTurn = true;
                    return;
                }
            }
        }
        jobs.push_back(TakeJob{window, page, now, beforeTurn});
    });
}

void AnnotationWriter::SetClock(std::function<uint64_t()> now) {
    state->clock = std::move(now);
}

void AnnotationWriter::PageTurned(bool noticedLate) noexcept {
    ++state->epoch;
    if (!noticedLate)
        return;
    try {
        state->Push(DropRecentJob{state->Now()});
    } catch (...) {
        // Without memory the pictures taken stay as they are.
    }
}

void AnnotationWriter::Write(std::wstring folderName, std::vector<PageInk> pages) {
    state->Push(WriteJob{std::move(folderName), std::move(pages)});
}

void AnnotationWriter::Remove(std::wstring folderName, std::wstring fileName) {
    state->Push(RemoveJob{std::move(folderName), std::move(fileName)});
}

void AnnotationWriter::SetRetryDelay(uint64_t ms) {
    state->pages.SetRetryDelay(ms);
}

void AnnotationWriter::RetryFailedWrites() {
    state->pages.Retry();
}

void AnnotationWriter::ForgetSlides() {
    state->Push(ForgetJob{});
}

std::vector<SlideReport> AnnotationWriter::TakeSlideReports() {
    std::lock_guard<std::mutex> guard(state->lock);
    return std::exchange(state->slideReports, {});
}

WriteFailure AnnotationWriter::TakeFailure() {
    return state->pages.TakeFailure();
}

size_t AnnotationWriter::HeldSlides() const {
    return state->heldSlides;
}

bool AnnotationWriter::Idle() const {
    // The taker first: what it hands over is on the page thread's queue before it is idle.
    return state->Idle() && state->pages.Idle();
}

}  // namespace tpt

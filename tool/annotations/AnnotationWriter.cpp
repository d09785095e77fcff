#include "tool/annotations/AnnotationWriter.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <variant>

#include "common/LongPath.h"
#include "common/Log.h"
#include "common/WinHandles.h"
#include "tool/annotations/AnnotationFiles.h"
#include "tool/annotations/AnnotationNames.h"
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
struct ForgetJob {};
struct DropRecentJob {
    uint64_t tick = 0;
};
struct RetryJob {};
struct PruneJob {};
using Job = std::variant<TakeJob, WriteJob, ForgetJob, DropRecentJob, RetryJob, PruneJob>;

// A page composed and encoded whose file could not be written: held until
// it is, or until the program ends.
struct FailedPage {
    uint32_t show = 0;
    std::wstring folderName;
    int page = 0;
    std::wstring fileName;
    std::vector<uint8_t> png;
};

// A page's slide picture and when it was taken.
struct TakenSlide {
    std::vector<uint8_t> png;
    uint64_t tick = 0;
    bool beforeTurn = false;
};

}  // namespace

// Shared with the thread, which may outlive the writer when a show hangs it.
struct AnnotationWriter::State {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<Job> jobs;
    bool busy = false;
    bool started = false;
    bool stopping = false;
    bool done = false;
    std::atomic<uint32_t> epoch{0};
    std::function<void()> onWriteFailed;
    WriteFailure failure;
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
    // Thread only: the folder each folder name of each show was given.
    std::map<std::pair<uint32_t, std::wstring>, std::wstring> showFolders;
    uint32_t show = 0;  // thread only: counts ForgetSlides
    // Thread only: the pages whose file could not be written, tried again
    // after retryDelayMs, with every write and as the thread ends.
    std::vector<FailedPage> failedPages;
    size_t failedBytes = 0;
    std::atomic<size_t> heldPages{0};  // failedPages.size(), for any thread
    uint64_t retryDelayMs = kRetryDelayMs;
    // Thread only: a show that did not answer was said in the log (once a show).
    bool hungSaid = false;

    uint64_t Now() const { return clock ? clock() : ::GetTickCount64(); }

    void Run() noexcept;
    void RunJobs();
    void Do(TakeJob& job);
    void Do(WriteJob& job);
    void Do(RetryJob&) { RetryFailedPages(); }
    void Do(PruneJob&) {}  // pruned after every job
    void RetryFailedPages();
    void HoldFailedPage(FailedPage page);
    void DropFailedPage(uint32_t ofShow, const std::wstring& folderName,
                        const std::wstring& fileName);
    void SayLostPages() noexcept;
    void Do(ForgetJob&) {
        hungSaid = false;
        ++show;
        slides.clear();
        earlier.clear();
        std::lock_guard<std::mutex> guard(lock);
        slideReports.clear();
    }
    void Report(int page, SlideOutcome outcome) noexcept;
    DWORD ShowFolder(uint32_t ofShow, const std::wstring& name, std::wstring& folder);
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

// The same presentation shown again within the minute has the same folder
// name: a folder an earlier show made is left to it, and this show gets the
// first free "<name> (2)", "<name> (3)", ... Later writes of a show go where
// its first one went.
DWORD AnnotationWriter::State::ShowFolder(uint32_t ofShow, const std::wstring& name,
                                          std::wstring& folder) {
    std::wstring root;
    if (const DWORD error = AnnotationsFolder(root))
        return error;
    if (auto chosen = showFolders.find({ofShow, name}); chosen != showFolders.end())
        return MakeSubfolder(root, chosen->second, folder);
    constexpr int kMostShowsAMinute = 99;
    for (int n = 1; n <= kMostShowsAMinute; ++n) {
        const std::wstring candidate = n == 1 ? name : name + L" (" + std::to_wstring(n) + L")";
        bool existed = false;
        if (const DWORD error = MakeSubfolder(root, candidate, folder, &existed))
            return error;
        if (!existed) {
            showFolders[{ofShow, name}] = candidate;
            return 0;
        }
    }
    return ERROR_ALREADY_EXISTS;
}

void AnnotationWriter::State::DropFailedPage(uint32_t ofShow, const std::wstring& folderName,
                                             const std::wstring& fileName) {
    for (auto it = failedPages.begin(); it != failedPages.end(); ++it) {
        if (it->show == ofShow && it->fileName == fileName && it->folderName == folderName) {
            failedBytes -= it->png.size();
            failedPages.erase(it);
            heldPages = failedPages.size();
            return;
        }
    }
}

void AnnotationWriter::State::HoldFailedPage(FailedPage page) {
    // A newer picture of the page replaces one still waiting.
    DropFailedPage(page.show, page.folderName, page.fileName);
    if (failedBytes + page.png.size() > kMostFailedBytes) {
        Log::Write(L"annotated page lost: " + page.folderName + L"\\" + page.fileName +
                   L" could not be written and there is no more room to hold it");
        return;
    }
    failedBytes += page.png.size();
    failedPages.push_back(std::move(page));
    heldPages = failedPages.size();
}

void AnnotationWriter::State::RetryFailedPages() {
    std::vector<FailedPage> waiting = std::exchange(failedPages, {});
    failedBytes = 0;
    heldPages = 0;
    for (FailedPage& page : waiting) {
        std::wstring folder;
        DWORD error = ShowFolder(page.show, page.folderName, folder);
        if (!error)
            error = WriteWholeFile(LongPathForm(folder + L"\\" + page.fileName), page.png);
        if (!error) {
            Log::Write(L"annotated page written on a later try: " + page.folderName + L"\\" +
                       page.fileName);
            continue;
        }
        HoldFailedPage(std::move(page));
    }
}

void AnnotationWriter::State::Do(WriteJob& job) {
    // Pages that failed before go first: the folder may be back.
    RetryFailedPages();
    WriteFailure failed;
    std::wstring folder;
    const DWORD error = ShowFolder(show, job.folderName, folder);
    for (PageInk& ink : job.pages) {
        std::optional<Pixels> slide;
        if (ink.board)
            slide = BoardGroundPixels(*ink.board, ink.canvasWidth, ink.canvasHeight);
        else if (auto it = slides.find(ink.page); it != slides.end())
            slide = DecodePng(it->second.png);
        const Pixels picture = ComposeAnnotatedSlide(slide ? &*slide : nullptr, ink);
        slide.reset();
        std::vector<uint8_t> png = EncodePng(picture);
        const std::wstring name = ink.fileName.empty() ? PageFileName(ink.page) : ink.fileName;
        DWORD pageError = error;
        if (png.empty())
            pageError = ERROR_NOT_ENOUGH_MEMORY;
        else if (!pageError)
            pageError = WriteWholeFile(LongPathForm(folder + L"\\" + name), png);
        if (!pageError) {
            DropFailedPage(show, job.folderName, name);  // an older picture is not wanted
            continue;
        }
        if (!failed.error) {
            failed.error = pageError;
            Log::Write(
                L"annotated page not written: " + (folder.empty() ? job.folderName : folder) +
                L"\\" + name + L": error " + std::to_wstring(pageError) +
                (pageError == ERROR_FILENAME_EXCED_RANGE ? L" (the path is too long)" : L""));
        }
        failed.pages.push_back(ink.page);
        if (!png.empty())
            HoldFailedPage(FailedPage{show, job.folderName, ink.page, name, std::move(png)});
    }
    if (failed.pages.empty())
        return;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!failure.error)
            failure.error = failed.error;
        failure.pages.insert(failure.pages.end(), failed.pages.begin(), failed.pages.end());
    }
    if (onWriteFailed)
        onWriteFailed();
}

void AnnotationWriter::State::SayLostPages() noexcept {
    try {
        for (const FailedPage& page : failedPages)
            Log::Write(L"annotated page lost: " + page.folderName + L"\\" + page.fileName +
                       L" could not be written before the program ended");
    } catch (...) {
        // Out of memory as the program ends: the lines go with it.
    }
}

void AnnotationWriter::State::RunJobs() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> guard(lock);
            busy = false;
            changed.notify_all();
            auto wake = [this] { return stopping || !jobs.empty(); };
            bool retry = false, prune = false;
            if (!earlier.empty()) {
                // The pictures a late turn can no longer drop go after a while.
                prune = !changed.wait_for(guard, std::chrono::milliseconds(kLateTurnMs), wake);
            } else if (failedPages.empty()) {
                changed.wait(guard, wake);
            } else {  // a while without work: the failed pages are tried again
                retry = !changed.wait_for(guard, std::chrono::milliseconds(retryDelayMs), wake);
            }
            if (prune) {
                job = PruneJob{};
            } else if (retry) {
                job = RetryJob{};
            } else if (jobs.empty()) {
                // Stopping: the failed pages have one more try.
                busy = true;
                guard.unlock();
                try {
                    RetryFailedPages();
                } catch (...) {
                    // Out of memory: what is left is said lost.
                }
                SayLostPages();
                guard.lock();
                busy = false;
                return;
            } else {
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            busy = true;
            running.reset();
            if (auto* take = std::get_if<TakeJob>(&job))
                running = *take;
        }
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
    std::lock_guard<std::mutex> guard(lock);
    done = true;
    changed.notify_all();
}

AnnotationWriter::AnnotationWriter() : state(std::make_shared<State>()) {}

AnnotationWriter::~AnnotationWriter() {
    Stop();
}

void AnnotationWriter::Start() {
    {
        std::lock_guard<std::mutex> guard(state->lock);
        if (state->started || state->stopping)
            return;
        state->started = true;
    }
    state->onWriteFailed = onWriteFailed;
    std::shared_ptr<State> shared = state;
    std::thread([shared] { shared->Run(); }).detach();
}

bool AnnotationWriter::Stop(DWORD timeoutMs) {
    std::unique_lock<std::mutex> guard(state->lock);
    const bool again = std::exchange(state->stopping, true);
    if (!state->started || again)
        return !state->started || state->done;
    state->changed.notify_all();
    return state->changed.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                                   [this] { return state->done; });
}

void AnnotationWriter::TakeSlide(HWND window, int page, bool beforeTurn) {
    std::lock_guard<std::mutex> guard(state->lock);
    if (state->stopping)
        return;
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
        for (Job& queued : state->jobs) {
            auto* take = std::get_if<TakeJob>(&queued);
            if (take && take->page == page && take->window == window && take->epoch == now) {
                take->beforeTurn = true;
                return;
            }
        }
    }
    state->jobs.push_back(TakeJob{window, page, now, beforeTurn});
    state->changed.notify_all();
}

void AnnotationWriter::SetClock(std::function<uint64_t()> now) {
    state->clock = std::move(now);
}

void AnnotationWriter::PageTurned(bool noticedLate) noexcept {
    ++state->epoch;
    if (!noticedLate)
        return;
    try {
        std::lock_guard<std::mutex> guard(state->lock);
        if (state->stopping)
            return;
        state->jobs.push_back(DropRecentJob{state->Now()});
        state->changed.notify_all();
    } catch (...) {
        // Without memory the pictures taken stay as they are.
    }
}

void AnnotationWriter::Write(std::wstring folderName, std::vector<PageInk> pages) {
    std::lock_guard<std::mutex> guard(state->lock);
    if (state->stopping)
        return;
    state->jobs.push_back(WriteJob{std::move(folderName), std::move(pages)});
    state->changed.notify_all();
}

void AnnotationWriter::SetRetryDelay(uint64_t ms) {
    state->retryDelayMs = ms;
}

void AnnotationWriter::RetryFailedWrites() {
    if (state->heldPages == 0)
        return;
    std::lock_guard<std::mutex> guard(state->lock);
    if (state->stopping)
        return;
    state->jobs.push_back(RetryJob{});
    state->changed.notify_all();
}

void AnnotationWriter::ForgetSlides() {
    std::lock_guard<std::mutex> guard(state->lock);
    if (state->stopping)
        return;
    state->jobs.push_back(ForgetJob{});
    state->changed.notify_all();
}

std::vector<SlideReport> AnnotationWriter::TakeSlideReports() {
    std::lock_guard<std::mutex> guard(state->lock);
    return std::exchange(state->slideReports, {});
}

WriteFailure AnnotationWriter::TakeFailure() {
    std::lock_guard<std::mutex> guard(state->lock);
    return std::exchange(state->failure, WriteFailure{});
}

size_t AnnotationWriter::HeldSlides() const {
    return state->heldSlides;
}

bool AnnotationWriter::Idle() const {
    std::lock_guard<std::mutex> guard(state->lock);
    return state->jobs.empty() && !state->busy;
}

}  // namespace tpt

#include "tool/annotations/PageWriter.h"

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

#include "common/DetachedWorker.h"
#include "common/JobQueue.h"
#include "common/LongPath.h"
#include "common/Log.h"
#include "common/WinHandles.h"
#include "tool/annotations/AnnotationFiles.h"
#include "tool/annotations/AnnotationNames.h"

namespace tpt {

namespace {

struct WriteJob {
    uint32_t show = 0;
    std::wstring folderName;
    std::vector<PageToWrite> pages;
};
struct RemoveJob {
    uint32_t show = 0;
    std::wstring folderName;
    std::wstring fileName;
};
struct RetryJob {};
using Job = std::variant<WriteJob, RemoveJob, RetryJob>;

// A page composed and encoded whose file could not be written: held until
// it is, or until the program ends.
struct FailedPage {
    uint32_t show = 0;
    std::wstring folderName;
    int page = 0;
    std::wstring fileName;
    std::vector<uint8_t> png;
};

}  // namespace

// Shared with the thread, which may outlive the writer.
struct PageWriter::State : JobQueue<Job> {
    std::function<void()> onWriteFailed;
    WriteFailure failure;
    uint64_t retryDelayMs = kRetryDelayMs;
    std::atomic<size_t> heldPages{0};  // failedPages.size(), for any thread

    // Thread only: the folder each folder name of each show was given.
    std::map<std::pair<uint32_t, std::wstring>, std::wstring> showFolders;
    std::vector<FailedPage> failedPages;
    size_t failedBytes = 0;

    void Run() noexcept;
    void RunJobs();
    void Do(WriteJob& job);
    void Do(RemoveJob& job);
    void Do(RetryJob&) { RetryFailedPages(); }
    DWORD ShowFolder(uint32_t ofShow, const std::wstring& name, std::wstring& folder);
    void RetryFailedPages();
    void HoldFailedPage(FailedPage page);
    void DropFailedPage(uint32_t ofShow, const std::wstring& folderName,
                        const std::wstring& fileName);
    void SayLostPages() noexcept;
};

// The same presentation shown again within the minute has the same folder
// name: a folder an earlier show made is left to it, and this show gets the
// first free "<name> (2)", "<name> (3)", ... Later writes of a show go where
// its first one went.
DWORD PageWriter::State::ShowFolder(uint32_t ofShow, const std::wstring& name,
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

void PageWriter::State::DropFailedPage(uint32_t ofShow, const std::wstring& folderName,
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

void PageWriter::State::HoldFailedPage(FailedPage page) {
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

void PageWriter::State::RetryFailedPages() {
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

void PageWriter::State::Do(WriteJob& job) {
    // Pages that failed before go first: the folder may be back.
    RetryFailedPages();
    WriteFailure failed;
    std::wstring folder;
    const DWORD error = ShowFolder(job.show, job.folderName, folder);
    for (PageToWrite& page : job.pages) {
        const PageInk& ink = page.ink;
        std::optional<Pixels> slide;
        if (ink.board)
            slide = BoardGroundPixels(*ink.board, ink.canvasWidth, ink.canvasHeight);
        else if (!page.slidePng.empty())
            slide = DecodePng(page.slidePng);
        page.slidePng = {};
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
            DropFailedPage(job.show, job.folderName, name);  // an older picture is not wanted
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
            HoldFailedPage(FailedPage{job.show, job.folderName, ink.page, name, std::move(png)});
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

void PageWriter::State::Do(RemoveJob& job) {
    DropFailedPage(job.show, job.folderName, job.fileName);
    auto chosen = showFolders.find({job.show, job.folderName});
    if (chosen == showFolders.end())
        return;  // nothing of this show was written under that name
    std::wstring root;
    if (AnnotationsFolder(root) != 0)
        return;
    const std::wstring path = root + L"\\" + chosen->second + L"\\" + job.fileName;
    if (!::DeleteFileW(LongPathForm(path).c_str())) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
            Log::Write(L"annotated page whose ink is gone not removed: " + chosen->second + L"\\" +
                       job.fileName + L": error " + std::to_wstring(error));
    }
}

void PageWriter::State::SayLostPages() noexcept {
    try {
        for (const FailedPage& page : failedPages)
            Log::Write(L"annotated page lost: " + page.folderName + L"\\" + page.fileName +
                       L" could not be written before the program ended");
    } catch (...) {
        // Out of memory as the program ends: the lines go with it.
    }
}

void PageWriter::State::RunJobs() {
    for (;;) {
        Job job;
        // A while without work: the failed pages are tried again.
        std::optional<std::chrono::milliseconds> retryAfter;
        if (heldPages != 0)
            retryAfter = std::chrono::milliseconds(retryDelayMs);
        if (!Next(job, retryAfter, RetryJob{})) {
            // Stopping: the failed pages have one more try.
            try {
                RetryFailedPages();
            } catch (...) {
                // Out of memory: what is left is said lost.
            }
            SayLostPages();
            return;
        }
        try {
            std::visit([this](auto& j) { Do(j); }, job);
        } catch (...) {
            // A job that ran out of memory is lost; the next one may fare better.
        }
    }
}

void PageWriter::State::Run() noexcept {
    // Encoding waits for the show, the ink and the slides' pictures.
    ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
    {
        // The shell's folder lookup and GDI+'s encoders want COM on this thread.
        ScopedCoInit com;
        RunJobs();
    }
    WorkerDone(*this);
}

PageWriter::PageWriter() : state(std::make_shared<State>()) {}

PageWriter::~PageWriter() {
    // Whoever owned it waited already; the thread finishes by itself.
    Stop(0);
}

void PageWriter::SetRetryDelay(uint64_t ms) {
    state->retryDelayMs = ms;
}

void PageWriter::Start() {
    StartWorker(state, [this] { state->onWriteFailed = onWriteFailed; });
}

bool PageWriter::Stop(DWORD timeoutMs) {
    return StopWorker(*state, timeoutMs);
}

void PageWriter::Write(uint32_t show, std::wstring folderName, std::vector<PageToWrite> pages) {
    state->Push(WriteJob{show, std::move(folderName), std::move(pages)});
}

void PageWriter::Remove(uint32_t show, std::wstring folderName, std::wstring fileName) {
    state->Push(RemoveJob{show, std::move(folderName), std::move(fileName)});
}

void PageWriter::Retry() {
    if (state->heldPages != 0)
        state->Push(RetryJob{});
}

WriteFailure PageWriter::TakeFailure() {
    std::lock_guard<std::mutex> guard(state->lock);
    return std::exchange(state->failure, WriteFailure{});
}

bool PageWriter::Idle() const {
    return state->Idle();
}

size_t PageWriter::HeldPages() const {
    return state->heldPages;
}

}  // namespace tpt

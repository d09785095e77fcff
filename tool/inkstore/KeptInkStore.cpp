#include "tool/inkstore/KeptInkStore.h"

#include <deque>
#include <map>
#include <mutex>
#include <utility>
#include <variant>

#include "common/DetachedWorker.h"
#include "common/JobQueue.h"
#include "common/Log.h"

namespace tpt {

namespace {

struct SaveJob {
    std::wstring fileName;
    KeptInk ink;
};
struct LoadJob {
    std::wstring fileName;
    std::function<void(KeptInkLoaded)> done;
};
using Job = std::variant<SaveJob, LoadJob>;

// The reference points into the job, so it holds only while that job stays in the queue and the
// lock is held.
const std::wstring& FileOf(const Job& job) {
    return std::visit([](const auto& j) -> const std::wstring& { return j.fileName; }, job);
}

}  // namespace

// Shared with the thread, which may outlive the store when the disk hangs it.
struct KeptInkStore::State : JobQueue<Job> {
    std::function<void(DWORD, const std::wstring&)> onSaveFailed;
    KeptInkFailure failure;
    KeptInkLimits limits;
    // Thread only.
    std::wstring folder;
    // Result of the last lookup: a folder that stays missing for the same reason is logged once,
    // not for each job.
    DWORD folderError = 0;
    // The error last logged for a file, so that a save failing every few seconds is said once.
    std::map<std::wstring, DWORD> logged;

    DWORD Folder();
    void Run() noexcept;
    void Do(SaveJob& job);
    void Do(LoadJob& job);
    void Failed(const std::wstring& fileName, const std::wstring& path, DWORD error,
                const std::wstring& why);
};

// A found folder is kept for good; a failed lookup leaves it empty, so the next job tries again.
DWORD KeptInkStore::State::Folder() {
    if (!folder.empty())
        return 0;
    std::wstring found;
    const DWORD error = KeptInkFolder(found);
    if (!error)
        folder = std::move(found);
    else if (error != folderError)
        Log::Write(L"kept ink: no folder for it: " + DescribeFileError(error));
    folderError = error;
    return error;
}

void KeptInkStore::State::Failed(const std::wstring& fileName, const std::wstring& path,
                                 DWORD error, const std::wstring& why) {
    // Logged again only when the error for this file changes, or after a good save has erased its
    // entry.
    if (auto it = logged.find(fileName); it == logged.end() || it->second != error) {
        Log::Write(L"kept ink not saved: " + path + L": " + DescribeFileError(error) +
                   (why.empty() ? L"" : L": " + why));
        logged[fileName] = error;
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        // The first failure stays until it is taken: after error 5 and then error 32, TakeFailure
        // gives 5.
        if (!failure.error)
            failure = KeptInkFailure{error, fileName};
    }
    // Called after the failure is recorded and with the lock free, so the callback may itself call
    // TakeFailure or Save without a deadlock.
    if (onSaveFailed)
        onSaveFailed(error, fileName);
}

void KeptInkStore::State::Do(SaveJob& job) {
    if (const DWORD error = Folder()) {
        // Without a folder there is no full path, so the bare file name is logged in its place.
        Failed(job.fileName, job.fileName, error, {});
        return;
    }
    const std::wstring path = folder + L"\\" + job.fileName;
    std::wstring why;
    if (const DWORD error = SaveKeptInk(path, job.ink, &why)) {
        Failed(job.fileName, path, error, why);
        return;
    }
    logged.erase(job.fileName);
    size_t deleted = 0;
    // Runs only after a good save. An error here is logged but is no save failure, since the
    // document is already written.
    const DWORD error = ApplyKeptInkRetention(folder, FileTimeNow(), limits, &deleted);
    if (deleted)
        Log::Write(L"kept ink: " + std::to_wstring(deleted) + L" old files removed");
    if (error && error != folderError)
        Log::Write(L"kept ink: old files not removed: " + DescribeFileError(error));
}

void KeptInkStore::State::Do(LoadJob& job) {
    KeptInkLoaded found;
    if (const DWORD error = Folder()) {
        // Without the folder nothing says there is no file in it.
        found.outcome = KeptInkLoad::Unreadable;
        found.error = error;
    } else {
        found.ink = LoadKeptInk(folder + L"\\" + job.fileName, &found.outcome, &found.error);
    }
    if (job.done)
        job.done(std::move(found));
}

void KeptInkStore::State::Run() noexcept {
    for (;;) {
        Job job;
        if (!Next(job))
            break;
        try {
            std::visit([this](auto& j) { Do(j); }, job);
        } catch (...) {
            // A job that ran out of memory (or a done that threw) is lost; the next may fare
            // better.
        }
        try {
            job = Job{};  // what the job held goes now, on this thread, outside the lock
        } catch (...) {
        }
    }
    WorkerDone(*this);
}

KeptInkStore::KeptInkStore(std::wstring folder) : state(std::make_shared<State>()) {
    state->folder = std::move(folder);
}

KeptInkStore::~KeptInkStore() {
    Stop();
}

void KeptInkStore::Start() {
    StartWorker(state, [this] {
        state->onSaveFailed = onSaveFailed;
        state->limits = limits;
    });
}

bool KeptInkStore::Stop(DWORD timeoutMs) {
    return StopWorker(*state, timeoutMs);
}

void KeptInkStore::Save(std::wstring fileName, KeptInk ink) {
    state->Amend([&](std::deque<Job>& jobs) {
        // Only the last job of that file may take the newer document: an earlier
        // one has a Load after it that must read what was saved before.
        for (auto it = jobs.rbegin(); it != jobs.rend(); ++it) {
            if (FileOf(*it) != fileName)
                continue;
            if (auto* save = std::get_if<SaveJob>(&*it)) {
                save->ink = std::move(ink);
                return;
            }
            break;
        }
        jobs.push_back(SaveJob{std::move(fileName), std::move(ink)});
    });
}

void KeptInkStore::Load(std::wstring fileName, std::function<void(KeptInkLoaded)> done) {
    state->Push(LoadJob{std::move(fileName), std::move(done)});
}

KeptInkFailure KeptInkStore::TakeFailure() {
    std::lock_guard<std::mutex> guard(state->lock);
    return std::exchange(state->failure, KeptInkFailure{});
}

bool KeptInkStore::Idle() const {
    return state->Idle();
}

size_t KeptInkStore::Queued() const {
    return state->Queued();
}

}  // namespace tpt

#include "tool/show/ReaderThread.h"

#include "common/ProcessMta.h"

#include <system_error>
#include <thread>

namespace tpt {
namespace {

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

}  // namespace

std::shared_ptr<ReaderThread> ReaderThread::Start() {
    // Readers come and go (one given up, the next started) while the
    // programs still hold and call the event sinks made in the apartment.
    KeepProcessMta();
    std::shared_ptr<ReaderThread> reader;
    try {
        reader = std::make_shared<ReaderThread>();
    } catch (...) {
        return nullptr;
    }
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

bool ReaderThread::Do(std::function<void()> job, uint64_t until) {
    {
        std::lock_guard lock(mutex_);
        job_ = std::move(job);
        calling_.clear();
    }
    ::SetEvent(go_.get());
    return WaitAnsweringFor(done_.get(), until);
}

std::wstring ReaderThread::Calling() {
    std::lock_guard lock(mutex_);
    return calling_;
}

void ReaderThread::SetCalling(const std::wstring& key) {
    std::lock_guard lock(mutex_);
    calling_ = key;
}

void ReaderThread::Retire(std::function<void()> last) {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
        // A job not yet taken is not run any more; it and last go on the
        // reader thread, after the job in hand, where what they hold was used.
        if (job_ || last) {
            job_ = [stale = std::move(job_), last = std::move(last)] {
                (void)stale;
                (void)last;
            };
        }
    }
    ::SetEvent(go_.get());
}

void ReaderThread::Run() noexcept {
    {
        ScopedCoInit apartment(COINIT_MULTITHREADED);
        for (;;) {
            ::WaitForSingleObject(go_.get(), INFINITE);
            std::function<void()> job;
            {
                std::lock_guard lock(mutex_);
                job = std::move(job_);
                job_ = nullptr;
            }
            try {
                if (job)
                    job();
            } catch (...) {
            }
            job = nullptr;  // what the job holds goes here, in this apartment
            ::SetEvent(done_.get());
            // Retired while the job was in hand: go_ is set again for the last job.
            std::lock_guard lock(mutex_);
            if (quit_ && !job_)
                break;
        }
    }
    finished_.store(true);
}

}  // namespace tpt

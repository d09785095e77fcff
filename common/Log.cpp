#include "common/Log.h"

#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "common/LogFile.h"
#include "common/LongPath.h"
#include "common/Settings.h"
#include "common/StrUtil.h"

namespace tpt {

namespace {

// Reached from every thread and from the log's own writer thread, which is
// never joined and may still run when the process ends: the state is never
// destroyed, and its lock and condition have no destructors.
struct LogState {
    SRWLOCK lock = SRWLOCK_INIT;
    CONDITION_VARIABLE changed = CONDITION_VARIABLE_INIT;
    std::shared_ptr<const LogSink> sink;  // the log open now; none: closed
    std::wstring path;
    LogQueue queue{kLogQueueLines};
    bool writing = false;  // the writer has taken lines it has not finished
    bool writerStarted = false;
    bool noWriter = false;  // no thread could be started: callers write themselves
};

LogState& State() {
    static LogState* state = new LogState();
    return *state;
}

SYSTEMTIME LocalNow() {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    return now;
}

void WriteOut(std::vector<LogEntry>& batch) noexcept {
    for (LogEntry& entry : batch) {
        try {
            if (entry.sink && *entry.sink)
                (*entry.sink)(entry.time, entry.text);
        } catch (...) {
            // A line that could not be written is lost; the next may fare better.
        }
    }
}

void RunWriter() noexcept {
    LogState& state = State();
    for (;;) {
        std::vector<LogEntry> batch;
        ::AcquireSRWLockExclusive(&state.lock);
        while (state.queue.Size() == 0 && state.queue.Dropped() == 0)
            ::SleepConditionVariableSRW(&state.changed, &state.lock, INFINITE, 0);
        try {
            batch = state.queue.TakeAll(LocalNow());
        } catch (...) {
            // Without memory the lines wait for the next round.
        }
        state.writing = true;
        ::ReleaseSRWLockExclusive(&state.lock);

        WriteOut(batch);
        batch.clear();

        ::AcquireSRWLockExclusive(&state.lock);
        state.writing = false;
        ::WakeAllConditionVariable(&state.changed);
        ::ReleaseSRWLockExclusive(&state.lock);
    }
}

// Under the lock.
void StartWriterLocked(LogState& state) {
    if (state.writerStarted || state.noWriter)
        return;
    try {
        std::thread(RunWriter).detach();
        state.writerStarted = true;
    } catch (const std::system_error&) {
        state.noWriter = true;
    }
}

void Switch(std::shared_ptr<const LogSink> sink, std::wstring path) noexcept {
    // The lines of the log open until now are written there first.
    Log::Flush(kLogExitWaitMs);
    LogState& state = State();
    ::AcquireSRWLockExclusive(&state.lock);
    state.sink = std::move(sink);
    state.path = std::move(path);
    if (state.sink)
        StartWriterLocked(state);
    ::ReleaseSRWLockExclusive(&state.lock);
}

}  // namespace

void Log::Open(const wchar_t* fileName, LogMode mode) noexcept {
    try {
        const std::wstring folder = ConfigDirectory();
        // A profile deep enough for a long path still gets its folder.
        ::CreateDirectoryW(LongPathForm(folder).c_str(), nullptr);
        OpenAt(folder + L"\\" + fileName, kLogLimitBytes, mode);
    } catch (...) {
        // Without memory there is no log; the program goes on.
    }
}

void Log::OpenAt(const std::wstring& path, uint64_t limit, LogMode mode) noexcept {
    std::shared_ptr<const LogSink> sink;
    try {
        if (!path.empty()) {
            auto file = std::make_shared<LogFile>(path, limit, mode);
            sink = std::make_shared<const LogSink>(
                [file](const SYSTEMTIME& time, std::wstring_view text) {
                    return file->Append(time, text);
                });
        }
        Switch(std::move(sink), path);
    } catch (...) {
        Switch(nullptr, L"");
    }
}

void Log::OpenSink(LogSink sink, const std::wstring& path) noexcept {
    try {
        Switch(sink ? std::make_shared<const LogSink>(std::move(sink)) : nullptr, path);
    } catch (...) {
        Switch(nullptr, L"");
    }
}

bool Log::Write(std::wstring_view event) noexcept {
    LogState& state = State();
    try {
        LogEntry entry{LocalNow(), std::wstring(event), nullptr};
        ::AcquireSRWLockExclusive(&state.lock);
        entry.sink = state.sink;
        if (!entry.sink) {
            ::ReleaseSRWLockExclusive(&state.lock);
            return false;
        }
        if (state.noWriter) {
            // No thread of its own: the caller writes, one at a time.
            const bool written = (*entry.sink)(entry.time, entry.text);
            ::ReleaseSRWLockExclusive(&state.lock);
            return written;
        }
        const bool queued = state.queue.Push(std::move(entry));
        ::WakeAllConditionVariable(&state.changed);
        ::ReleaseSRWLockExclusive(&state.lock);
        return queued;
    } catch (...) {
        return false;  // out of memory: the event is not recorded
    }
}

bool Log::Flush(DWORD timeoutMs) noexcept {
    LogState& state = State();
    const uint64_t until = ::GetTickCount64() + timeoutMs;
    ::AcquireSRWLockExclusive(&state.lock);
    bool done = false;
    for (;;) {
        done = state.queue.Size() == 0 && state.queue.Dropped() == 0 && !state.writing;
        const uint64_t now = ::GetTickCount64();
        if (done || now >= until || !state.writerStarted)
            break;
        ::SleepConditionVariableSRW(&state.changed, &state.lock, static_cast<DWORD>(until - now),
                                    0);
    }
    ::ReleaseSRWLockExclusive(&state.lock);
    return done;
}

std::wstring Log::Path() {
    LogState& state = State();
    ::AcquireSRWLockShared(&state.lock);
    std::wstring path;
    try {
        if (state.sink)
            path = state.path;
    } catch (...) {
    }
    ::ReleaseSRWLockShared(&state.lock);
    return path;
}

std::wstring Log::Hex(uint32_t value) {
    return FormatW(L"0x%08lX", static_cast<unsigned long>(value));
}

std::wstring Log::Rect(const RECT& r) {
    return FormatW(L"%ld,%ld %ldx%ld", static_cast<long>(r.left), static_cast<long>(r.top),
                   static_cast<long>(r.right - r.left), static_cast<long>(r.bottom - r.top));
}

}  // namespace tpt

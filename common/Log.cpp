#include "common/Log.h"

#include <memory>

#include "common/LogFile.h"
#include "common/Settings.h"
#include "common/StrUtil.h"

namespace tpt {

namespace {

// Written from the update-check thread, which may still run when the process
// ends: the state is never destroyed, and the lock has no destructor.
struct LogState {
    SRWLOCK lock = SRWLOCK_INIT;
    std::unique_ptr<LogFile> file;
};

LogState& State() {
    static LogState* state = new LogState();
    return *state;
}

}  // namespace

void Log::Open(const wchar_t* fileName, LogMode mode) noexcept {
    try {
        OpenAt(ConfigDirectory() + L"\\" + fileName, kLogLimitBytes, mode);
    } catch (...) {
        // Without memory there is no log; the program goes on.
    }
}

void Log::OpenAt(const std::wstring& path, uint64_t limit, LogMode mode) noexcept {
    LogState& state = State();
    std::unique_ptr<LogFile> file;
    try {
        if (!path.empty())
            file = std::make_unique<LogFile>(path, limit, mode);
    } catch (...) {
    }
    ::AcquireSRWLockExclusive(&state.lock);
    state.file.swap(file);
    ::ReleaseSRWLockExclusive(&state.lock);
}

bool Log::Write(std::wstring_view event) noexcept {
    LogState& state = State();
    // One writer at a time, so lines of two threads never interleave.
    ::AcquireSRWLockExclusive(&state.lock);
    const bool written = state.file && state.file->Append(event);
    ::ReleaseSRWLockExclusive(&state.lock);
    return written;
}

std::wstring Log::Path() {
    LogState& state = State();
    ::AcquireSRWLockShared(&state.lock);
    std::wstring path;
    try {
        if (state.file)
            path = state.file->Path();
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

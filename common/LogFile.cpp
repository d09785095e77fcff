#include "common/LogFile.h"

#include <cstdio>

#include "common/HttpFetch.h"
#include "common/WinHandles.h"

namespace tpt {

namespace {

HANDLE OpenForAppend(const std::wstring& path) {
    // Shared every way: a user may read, copy or delete the log while the
    // program runs, and a second process of the program may append to it.
    return ::CreateFileW(path.c_str(), FILE_APPEND_DATA,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

std::string FormatLogLine(const SYSTEMTIME& t, std::wstring_view text) {
    std::wstring clean(text);
    for (wchar_t& c : clean) {
        if (c < 0x20 || c == 0x7F || c == 0x2028 || c == 0x2029)
            c = L' ';
    }
    char stamp[32];
    std::snprintf(stamp, sizeof(stamp), "%04u-%02u-%02u %02u:%02u:%02u.%03u ", t.wYear, t.wMonth,
                  t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
    return stamp + WideToUtf8(clean) + "\r\n";
}

LogFile::LogFile(std::wstring path, uint64_t limit) : path_(std::move(path)), limit_(limit) {}

bool LogFile::Append(std::wstring_view text) noexcept {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    return Append(now, text);
}

bool LogFile::Append(const SYSTEMTIME& localTime, std::wstring_view text) noexcept {
    try {
        const std::string line = FormatLogLine(localTime, text);
        if (line.size() > limit_)
            return false;
        UniqueFile file(OpenForAppend(path_));
        if (!file)
            return false;
        LARGE_INTEGER size{};
        if (!::GetFileSizeEx(file.get(), &size))
            return false;
        if (static_cast<uint64_t>(size.QuadPart) + line.size() > limit_) {
            // Full: it becomes the one old file and a new one begins. A file
            // that cannot be renamed keeps its size and the line is dropped.
            file.reset();
            if (!::MoveFileExW(path_.c_str(), OldPath().c_str(), MOVEFILE_REPLACE_EXISTING))
                return false;
            file.reset(OpenForAppend(path_));
            if (!file)
                return false;
        }
        DWORD written = 0;
        return ::WriteFile(file.get(), line.data(), static_cast<DWORD>(line.size()), &written,
                           nullptr) &&
               written == line.size();
    } catch (...) {
        return false;  // out of memory: the event is not recorded
    }
}

}  // namespace tpt

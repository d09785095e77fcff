#include "common/LogFile.h"

#include <cstdio>

#include "common/HttpFetch.h"
#include "common/LongPath.h"
#include "common/Version.h"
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

// Guarded: the folder held without delete sharing, so that while it is held
// nobody can rename it or put a junction in its place. The handle is the
// folder itself, not where a reparse point would lead.
HANDLE OpenFolderToHold(const std::wstring& folder) {
    return ::CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// Guarded: the file itself, even when a reparse point stands in its place, so
// that its information tells what it is. Shared as the plain log is: a name
// changed later leaves the handle on the file that was checked.
HANDLE OpenGuardedForAppend(const std::wstring& path) {
    return ::CreateFileW(path.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                         nullptr);
}

bool IsPlainHandle(HANDLE handle, bool folder) {
    BY_HANDLE_FILE_INFORMATION info{};
    return ::GetFileInformationByHandle(handle, &info) && IsPlainForGuardedLog(info, folder);
}

bool FileSize(HANDLE file, uint64_t& size) {
    LARGE_INTEGER value{};
    if (!::GetFileSizeEx(file, &value))
        return false;
    size = static_cast<uint64_t>(value.QuadPart);
    return true;
}

bool WriteLine(HANDLE file, const std::string& line) {
    DWORD written = 0;
    return ::WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
           written == line.size();
}

}  // namespace

bool IsPlainForGuardedLog(const BY_HANDLE_FILE_INFORMATION& info, bool folder) noexcept {
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return false;
    if (folder)
        return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // A second name is a hard link someone planted to make this file another.
    return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && info.nNumberOfLinks == 1;
}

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

LogFile::LogFile(std::wstring path, uint64_t limit, LogMode mode)
    : path_(std::move(path)), limit_(limit), mode_(mode) {}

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
        return mode_ == LogMode::Guarded ? AppendGuarded(line) : AppendPlain(line);
    } catch (...) {
        return false;  // out of memory: the event is not recorded
    }
}

bool LogFile::AppendPlain(const std::string& line) const {
    // A profile deep enough to pass MAX_PATH still takes its log.
    const std::wstring path = LongPathForm(path_);
    UniqueFile file(OpenForAppend(path));
    if (!file)
        return false;
    uint64_t size = 0;
    if (!FileSize(file.get(), size))
        return false;
    if (size + line.size() > limit_) {
        // Full: it becomes the one old file and a new one begins. A file
        // that cannot be renamed keeps its size and the line is dropped.
        file.reset();
        if (!::MoveFileExW(path.c_str(), LongPathForm(OldPath()).c_str(),
                           MOVEFILE_REPLACE_EXISTING))
            return false;
        file.reset(OpenForAppend(path));
        if (!file)
            return false;
    }
    return WriteLine(file.get(), line);
}

bool LogFile::AppendGuarded(const std::string& line) const {
    const std::wstring folderPath = DirectoryOf(path_);
    if (folderPath.empty())
        return false;
    // Held until the line is written: the file is opened in this very folder.
    UniqueFile folder(OpenFolderToHold(LongPathForm(folderPath)));
    if (!folder || !IsPlainHandle(folder.get(), true))
        return false;
    UniqueFile file(OpenGuardedForAppend(LongPathForm(path_)));
    if (!file || !IsPlainHandle(file.get(), false))
        return false;
    // Full: no rename here (it would move a file as this process); the next
    // plain run rotates it.
    uint64_t size = 0;
    if (!FileSize(file.get(), size) || size + line.size() > limit_)
        return false;
    return WriteLine(file.get(), line);
}

}  // namespace tpt

/*
 * Converts between UTF-8 and wide text, turns build-tree paths into Windows paths, and manages
 * scratch folders and small files. TempFolder owns one folder made by MakeScratchFolder and
 * deletes it through RemoveFolder; an empty path means that it owns nothing. Moving hands over
 * that ownership, so a folder has one owner at a time. ReadFileLines builds on ReadFileText.
 */
#include "support/TestPaths.h"

#include "common/WinHandles.h"

#include <atomic>
#include <filesystem>
#include <system_error>
#include <utility>

#ifndef TPT_SUPPORT_BUILD_DIR
#error "TPT_SUPPORT_BUILD_DIR must name the build tree"
#endif

namespace tpt::test {

std::wstring Widen(std::string_view utf8) {
    // The conversion call fails for a length of 0, so empty text is answered here.
    if (utf8.empty())
        return {};
    // The first call measures and the second fills. As the length is given explicitly, no
    // terminator is counted.
    int n =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), n);
    return text;
}

std::string Narrow(std::wstring_view text) {
    if (text.empty())
        return {};
    int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                  0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), n,
                          nullptr, nullptr);
    return utf8;
}

std::wstring WindowsPath(std::string_view path) {
    std::wstring result = Widen(path);
    // "/home/a" becomes "Z:\home\a". A path with a drive letter gets no prefix, but its forward
    // slashes are turned too.
    if (!result.empty() && result[0] == L'/')
        result = L"Z:" + result;
    for (auto& c : result) {
        if (c == L'/')
            c = L'\\';
    }
    return result;
}

std::wstring BuildPath(std::wstring_view relative) {
    std::wstring path = WindowsPath(TPT_SUPPORT_BUILD_DIR);
    if (!relative.empty()) {
        if (path.back() != L'\\')
            path += L'\\';
        for (wchar_t c : relative)
            path += c == L'/' ? L'\\' : c;
    }
    return path;
}

std::wstring MakeScratchFolder(std::wstring_view prefix) {
    // The process id keeps programs running side by side apart, and the atomic counter does so for
    // calls within one program, threads included. The first name may be "tpt-test-1234-0".
    static std::atomic<unsigned> counter{0};
    wchar_t temp[MAX_PATH + 1];
    DWORD n = ::GetTempPathW(MAX_PATH + 1, temp);
    // GetTempPathW ends its result with a backslash, so none is added before the prefix.
    std::wstring base(temp, n);
    // A name left over from an earlier process with the same id is skipped by trying the next
    // number. Another error would repeat for each number, so it ends the loop with an empty path.
    for (;;) {
        std::wstring folder = base + std::wstring(prefix) + L"-" +
                              std::to_wstring(::GetCurrentProcessId()) + L"-" +
                              std::to_wstring(counter++);
        if (::CreateDirectoryW(folder.c_str(), nullptr))
            return folder;
        if (::GetLastError() != ERROR_ALREADY_EXISTS)
            return {};
    }
}

void RemoveFolder(const std::wstring& folder) {
    if (folder.empty())
        return;
    // The error_code overload does not throw for file system errors, which matters because
    // destructors come through here. What cannot be deleted, such as a file still held open,
    // stays.
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(folder), ignored);
}

TempFolder::TempFolder(std::wstring_view prefix) : path_(MakeScratchFolder(prefix)) {}

TempFolder::~TempFolder() {
    RemoveFolder(path_);
}

TempFolder::TempFolder(TempFolder&& other) noexcept : path_(std::move(other.path_)) {
    // A moved-from string has no guaranteed content. Without the clear, the other object's
    // destructor could delete the folder that now belongs here.
    other.path_.clear();
}

TempFolder& TempFolder::operator=(TempFolder&& other) noexcept {
    // Without this test, self-assignment would delete the folder it is meant to keep.
    if (this != &other) {
        RemoveFolder(path_);
        path_ = std::move(other.path_);
        other.path_.clear();
    }
    return *this;
}

std::wstring TempFolder::Child(std::wstring_view name) const {
    return path_ + L"\\" + std::wstring(name);
}

std::wstring TempFolder::WriteFile(std::wstring_view name, std::string_view bytes) const {
    const std::wstring full = Child(name);
    std::error_code ignored;
    // CreateFileW does not make missing folders, so a name such as "a\b.txt" needs its parent made
    // first.
    std::filesystem::create_directories(std::filesystem::path(full).parent_path(), ignored);
    WriteFileText(full, bytes);
    return full;
}

bool WriteFileText(const std::wstring& path, std::string_view bytes) {
    UniqueFile file(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return false;
    DWORD written = 0;
    // A partial write counts as failure.
    return ::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                       nullptr) &&
           written == bytes.size();
}

std::string ReadFileText(const std::wstring& path) {
    UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return {};
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    // At the end of the file ReadFile succeeds with 0 bytes. A read error also ends the loop, and
    // what was read so far is returned.
    while (::ReadFile(file.get(), buffer, sizeof(buffer), &got, nullptr) && got > 0) {
        text.append(buffer, got);
    }
    return text;
}

std::vector<std::string> ReadFileLines(const std::wstring& path) {
    std::string text = ReadFileText(path);
    std::vector<std::string> lines;
    size_t start = 0;
    // Only text before a newline becomes a line: "a\r\nb\nc" gives "a" and "b", while "c" waits
    // for its newline.
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

}  // namespace tpt::test

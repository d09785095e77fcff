#include "common/LongPath.h"

#include <windows.h>

namespace tpt {

namespace {

// Room for the longest name a file of the programs adds below a folder.
constexpr size_t kLongPathFrom = MAX_PATH - 12;

}  // namespace

std::wstring LongPathForm(const std::wstring& path) {
    if (path.size() < kLongPathFrom || path.starts_with(L"\\\\?\\"))
        return path;
    const DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return path;
    std::wstring full(needed, L'\0');
    const DWORD n = ::GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    // Success returns the length without the terminator, so n >= needed means the buffer was too
    // small.
    if (n == 0 || n >= needed)
        return path;
    full.resize(n);
    if (full.starts_with(L"\\\\.\\") || full.starts_with(L"\\\\?\\"))
        return full;
    // \\server\share\a becomes \\?\UNC\server\share\a.
    if (full.starts_with(L"\\\\"))
        return L"\\\\?\\UNC\\" + full.substr(2);
    if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\')
        return L"\\\\?\\" + full;
    return path;
}

}  // namespace tpt

#pragma once
// Small string helpers shared by both programs.

#include <cstdarg>
#include <cstdio>
#include <string>

namespace tpt {

// printf-style formatting into a wide string.
inline std::wstring FormatW(const wchar_t* format, ...) {
    wchar_t buffer[512];
    va_list args;
    va_start(args, format);
    int n = _vsnwprintf(buffer, sizeof(buffer) / sizeof(buffer[0]) - 1, format, args);
    va_end(args);
    if (n < 0)
        n = 0;
    buffer[sizeof(buffer) / sizeof(buffer[0]) - 1] = 0;
    return std::wstring(buffer, static_cast<size_t>(n));
}

}  // namespace tpt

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

// value in double quotes, escaped so that CommandLineToArgvW gives back
// exactly value: backslashes before a quote and at the end are doubled,
// quotes are escaped with a backslash.
std::wstring QuoteArgument(const std::wstring& value);

// Value of one hexadecimal digit, -1 for any other character.
constexpr int HexDigitValue(wchar_t c) noexcept {
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

}  // namespace tpt

/*
 * Reads version texts into four comparable numbers and finds the version file beside the running
 * program. ReadLocalVersion chains the parts: ExecutablePath gives the program file, DirectoryOf
 * its folder, JoinPath adds the file name, and ReadVersionFile passes the decoded bytes to
 * ParseVersion. The functions share no state, and problems show up as an empty path or a record
 * that is not valid.
 */
#include "common/Version.h"

#include <windows.h>

#include <vector>

#include "common/HttpFetch.h"
#include "common/WinHandles.h"

namespace tpt {
namespace {

constexpr DWORD kLocalVersionBytes = 255;

// White space in the Unicode sense (what the version file may be padded with).
bool IsBlank(wchar_t c) noexcept {
    switch (c) {
        case 0x0009:
        case 0x000A:
        case 0x000B:
        case 0x000C:
        case 0x000D:
        case 0x0020:
        case 0x0085:
        case 0x00A0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

bool IsTrimmed(wchar_t c) noexcept {
    return IsBlank(c) || c == 0xFEFF;
}

bool IsDigit(wchar_t c) noexcept {
    return c >= L'0' && c <= L'9';
}

}  // namespace

// "v1.4.2-beta" gives parts 1, 4, 2, 0 with count 3, and text keeps the whole trimmed string. A
// text without a leading number keeps its text but stays invalid.
VersionRecord ParseVersion(const std::wstring& source) {
    VersionRecord record;
    size_t first = 0;
    while (first < source.size() && IsTrimmed(source[first]))
        ++first;
    if (first == source.size())
        return record;
    size_t last = source.size() - 1;
    // Needs no lower bound: the scan above found a character that is not trimmed, and this loop
    // stops there at the latest.
    while (IsTrimmed(source[last]))
        --last;
    record.text = source.substr(first, last - first + 1);

    const std::wstring& text = record.text;
    size_t pos = 0;
    if (text[0] == L'v' || text[0] == L'V')
        pos = 1;
    int32_t k = 0;
    for (;;) {
        // Also ends the loop after a trailing dot, so "1.2." counts two parts.
        if (pos >= text.size() || !IsDigit(text[pos]))
            break;
        int32_t value = 0;
        while (pos < text.size() && IsDigit(text[pos])) {
            // Keeps the number within int32_t. Once seven significant digits are taken, the rest
            // are skipped but still consumed: 12345678 becomes 1234567.
            if (value < 1000000)
                value = value * 10 + (text[pos] - L'0');
            ++pos;
        }
        record.parts[k] = value;
        ++k;
        // Stopping at four keeps the next round from writing past parts.
        if (pos >= text.size() || text[pos] != L'.' || k == 4)
            break;
        ++pos;
    }
    record.count = k;
    record.valid = k > 0;
    return record;
}

// Absent parts are 0, so 1.4 equals 1.4.0. The valid flag is not looked at, so callers must check
// it themselves.
int CompareVersions(const VersionRecord& a, const VersionRecord& b) noexcept {
    for (int i = 0; i < 4; ++i) {
        if (a.parts[i] < b.parts[i])
            return -1;
        if (a.parts[i] > b.parts[i])
            return 1;
    }
    return 0;
}

std::wstring VersionToText(const VersionRecord& record) {
    if (!record.valid)
        return L"?";
    // The clamp keeps the loop inside parts even for a record filled in by hand.
    int32_t count = record.count < 1 ? 1 : (record.count > 4 ? 4 : record.count);
    std::wstring text;
    for (int32_t i = 0; i < count; ++i) {
        if (i > 0)
            text += L'.';
        text += std::to_wstring(record.parts[i]);
    }
    return text;
}

bool ReadVersionFile(const std::wstring& path, VersionRecord& record) {
    UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        record = VersionRecord{};
        return false;
    }
    uint8_t buffer[kLocalVersionBytes] = {};
    DWORD read = 0;
    // A failed read counts as zero bytes, so no partly filled buffer is parsed.
    if (!::ReadFile(file.get(), buffer, kLocalVersionBytes, &read, nullptr))
        read = 0;
    file.reset();
    record = ParseVersion(Utf8ToWide(buffer, read));
    return record.valid;
}

std::wstring ExecutablePath() {
    // Grows past MAX_PATH so that a long installation path is never cut.
    std::vector<wchar_t> buffer(520, L'\0');
    for (;;) {
        DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0)
            return {};
        // A cut path returns the full buffer size, so only a smaller n proves that the path is
        // complete. The buffer doubles from 520 up to 33280 before giving up.
        if (n < buffer.size())
            return std::wstring(buffer.data(), n);
        if (buffer.size() >= 32768)
            return {};
        buffer.assign(buffer.size() * 2, L'\0');
    }
}

std::wstring ProgramFolder() {
    return DirectoryOf(ExecutablePath());
}

// The separator is dropped: "C:\v.txt" gives "C:", and JoinPath puts the backslash back.
std::wstring DirectoryOf(const std::wstring& path) {
    size_t pos = path.find_last_of(L"\\/");
    if (pos == std::wstring::npos)
        return {};
    return path.substr(0, pos);
}

std::wstring JoinPath(const std::wstring& folder, const std::wstring& name) {
    // Without a folder the bare name remains, which Windows resolves against the current
    // directory.
    if (folder.empty())
        return name;
    wchar_t last = folder.back();
    if (last == L'\\' || last == L'/')
        return folder + name;
    return folder + L"\\" + name;
}

bool FileExists(const std::wstring& path) {
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring LocalVersionPath() {
    return JoinPath(ProgramFolder(), L"v.txt");
}

bool ReadLocalVersion(VersionRecord& record) {
    return ReadVersionFile(LocalVersionPath(), record);
}

}  // namespace tpt

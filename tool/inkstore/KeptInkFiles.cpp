/*
 * Turns a presentation's identity into a file name in a per-user folder, reads and writes the
 * encoded ink there, and prunes the folder by age, count and total size. A load runs from
 * ReadKeptFile to DecodeKeptInk; a file that is too large or does not decode goes to SetAside,
 * which renames it. KindOf sorts names by their endings, and both listing and pruning rely on it
 * to leave foreign files alone. No state is kept between calls, and file paths pass through
 * LongPathForm on their way to the file system.
 */
#include "tool/inkstore/KeptInkFiles.h"

#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <array>
#include <cwchar>
#include <cwctype>

#include "common/Log.h"
#include "common/WholeFile.h"
#include "common/WinHandles.h"
#include "tool/inkstore/KeptInkFormat.h"

namespace tpt {
namespace {

constexpr wchar_t kProgramFolder[] = L"TamberPptTool";
constexpr wchar_t kInkFolder[] = L"ink";
constexpr wchar_t kLeftoverExtension[] = L".tmp";

// The whole value, however long. An unset or empty variable gives false.
bool ReadEnvironment(const wchar_t* name, std::wstring& value) {
    std::vector<wchar_t> buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n =
            ::GetEnvironmentVariableW(name, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0)
            return false;
        // On success n leaves out the terminator, so it is below the buffer size; otherwise it is
        // the size needed. The call is repeated in a loop because the variable may have grown in
        // between.
        if (n < buffer.size()) {
            value.assign(buffer.data(), n);
            return true;
        }
        buffer.assign(n, L'\0');  // n is the size needed, terminator included
    }
}

// Unwraps a Win32 error carried in an HRESULT, so callers can compare it with the ERROR_
// constants: 0x80070005 becomes 5, ERROR_ACCESS_DENIED. A failure of another facility is passed on
// whole.
DWORD HresultError(HRESULT hr) {
    return HRESULT_FACILITY(hr) == FACILITY_WIN32 ? HRESULT_CODE(hr) : static_cast<DWORD>(hr);
}

DWORD MakeFolder(const std::wstring& path) {
    if (::CreateDirectoryW(LongPathForm(path).c_str(), nullptr))
        return 0;
    const DWORD error = ::GetLastError();
    // The name may be taken by a file, in which case the error stands; only an existing folder
    // counts as success.
    if (error == ERROR_ALREADY_EXISTS) {
        const DWORD attributes = ::GetFileAttributesW(LongPathForm(path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return 0;
    }
    return error;
}

std::wstring Join(const std::wstring& folder, const std::wstring& name) {
    if (folder.empty() || folder.back() == L'\\' || folder.back() == L'/')
        return folder + name;
    return folder + L'\\' + name;
}

bool EndsWithNoCase(std::wstring_view text, std::wstring_view tail) {
    if (text.size() < tail.size())
        return false;
    const std::wstring_view end = text.substr(text.size() - tail.size());
    // An ordinal comparison does not depend on the user's locale, so the same names match on every
    // machine.
    return ::CompareStringOrdinal(end.data(), static_cast<int>(end.size()), tail.data(),
                                  static_cast<int>(tail.size()), TRUE) == CSTR_EQUAL;
}

bool EqualsNoCase(std::wstring_view a, std::wstring_view b) {
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                  static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// A character no file name may hold.
bool Forbidden(wchar_t c) {
    return c < 0x20 || c == 0x7F || std::wcschr(L"<>:\"/\\|?*", c) != nullptr;
}

// Blanks and dots: Windows drops them at a name's end, and at its start they hide it.
bool Trimmed(wchar_t c) {
    return c == L' ' || c == L'.' || c == 0x3000;
}

void Trim(std::wstring& text) {
    size_t first = 0;
    while (first < text.size() && Trimmed(text[first]))
        ++first;
    // Stopping at first keeps the length from wrapping when the text is nothing but blanks and
    // dots; the result is then empty.
    size_t last = text.size();
    while (last > first && Trimmed(text[last - 1]))
        --last;
    text = text.substr(first, last - first);
}

// The extensions of presentation files the programs show: the name reads without them.
std::wstring WithoutPresentationExtension(const std::wstring& title) {
    static constexpr std::array<const wchar_t*, 13> kExtensions = {
        L".pptx", L".pptm", L".ppt", L".ppsx", L".ppsm", L".pps", L".potx",
        L".potm", L".pot",  L".dps", L".dpt",  L".odp",  L".wpt"};
    for (const wchar_t* extension : kExtensions) {
        // A title that is only an extension is kept: ".pptx" passes through here whole, and
        // TitlePart then trims it to "pptx". At most one extension is dropped, so "a.ppt.pptx"
        // becomes "a.ppt".
        if (EndsWithNoCase(title, extension) && title.size() > std::wcslen(extension))
            return title.substr(0, title.size() - std::wcslen(extension));
    }
    return title;
}

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9 name devices, with any extension.
bool ReservedDeviceName(const std::wstring& name) {
    std::wstring_view stem(name);
    // The stem ends at the first dot, or at the end of the name when there is none (npos is cut
    // down to the size). With the blanks before the dot removed, "nul .txt" is still seen as NUL.
    stem = stem.substr(0, std::min(stem.find(L'.'), stem.size()));
    while (!stem.empty() && stem.back() == L' ')
        stem.remove_suffix(1);
    for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL"}) {
        if (EqualsNoCase(stem, device))
            return true;
    }
    if (stem.size() == 4 &&
        (EqualsNoCase(stem.substr(0, 3), L"COM") || EqualsNoCase(stem.substr(0, 3), L"LPT")))
        return stem[3] >= L'1' && stem[3] <= L'9';
    return false;
}

// Makes the readable part of the file name; the order of the steps matters, since trimming or
// cutting can leave nothing or a device name, and those checks come last. "Q1/Q2: plan.pptx" gives
// "Q1_Q2_ plan", and "CON.pptx" gives "_CON".
std::wstring TitlePart(const std::wstring& title) {
    std::wstring text = WithoutPresentationExtension(title);
    for (wchar_t& c : text) {
        if (Forbidden(c))
            c = L'_';
    }
    Trim(text);
    if (text.size() > kMaxKeptInkTitleLength) {
        size_t cut = kMaxKeptInkTitleLength;
        // Never half a surrogate pair.
        if (text[cut - 1] >= 0xD800 && text[cut - 1] <= 0xDBFF)
            --cut;
        text.resize(cut);
        // The cut may have left a blank or a dot at the new end.
        Trim(text);
    }
    if (text.empty())
        return kUntitledKeptInk;
    if (ReservedDeviceName(text))
        text.insert(text.begin(), L'_');
    return text;
}

// Windows compares paths without regard to case; lower-casing here is the
// same for every locale.
std::wstring LowerCase(const std::wstring& text) {
    if (text.empty())
        return text;
    std::wstring lower(text.size(), L'\0');
    const int n = ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, text.c_str(),
                                  static_cast<int>(text.size()), lower.data(),
                                  static_cast<int>(lower.size()), nullptr, nullptr, 0);
    if (n <= 0)
        return text;
    lower.resize(static_cast<size_t>(n));
    return lower;
}

// 64-bit FNV-1a over the UTF-16LE bytes.
uint64_t HashText(const std::wstring& text) {
    // The hash is part of the names on disk: with another constant, byte order or input, ink
    // already saved would no longer be found.
    uint64_t hash = 0xCBF29CE484222325ull;
    for (wchar_t c : text) {
        const auto unit = static_cast<uint16_t>(c);
        for (uint8_t byte : {static_cast<uint8_t>(unit), static_cast<uint8_t>(unit >> 8)}) {
            hash ^= byte;
            hash *= 0x100000001B3ull;
        }
    }
    return hash;
}

std::wstring Hex16(uint64_t value) {
    wchar_t digits[17] = {};
    // Filled from the last digit backwards, so leading zeros stay and the length is always 16:
    // 0x1F gives "000000000000001f". The seventeenth element stays zero and ends the string.
    for (int i = 15; i >= 0; --i) {
        digits[i] = L"0123456789abcdef"[value & 0xF];
        value >>= 4;
    }
    return digits;
}

enum class KeptKind { Kept, SetAside, Leftover, Other };

// The whole double ending is tested, so "x.tptink.bad" is a set-aside file while a plain
// "notes.bad" is Other, which is neither listed nor deleted.
KeptKind KindOf(std::wstring_view name) {
    const std::wstring kept = kKeptInkExtension;
    if (EndsWithNoCase(name, kept))
        return KeptKind::Kept;
    if (EndsWithNoCase(name, kept + kSetAsideExtension))
        return KeptKind::SetAside;
    if (EndsWithNoCase(name, kept + kLeftoverExtension))
        return KeptKind::Leftover;
    return KeptKind::Other;
}

void SetAside(const std::wstring& path, const std::wstring& why) {
    // The ending is added after ".tptink", which lets KindOf recognise the file and retention
    // remove it in time.
    const std::wstring aside = path + kSetAsideExtension;
    if (::MoveFileExW(LongPathForm(path).c_str(), LongPathForm(aside).c_str(),
                      MOVEFILE_REPLACE_EXISTING)) {
        Log::Write(L"kept ink set aside as " + aside + L": " + why);
        return;
    }
    const DWORD error = ::GetLastError();
    Log::Write(L"kept ink not read: " + path + L": " + why + L"; not set aside: " +
               DescribeFileError(error));
}

// The file's bytes into bytes; 0, or the error of opening or reading it.
DWORD ReadKeptFile(const std::wstring& path, std::vector<uint8_t>& bytes, bool& tooLarge,
                   uint64_t& size) {
    tooLarge = false;
    // Only reading is shared, so a file that someone has open for writing fails to open here.
    // LoadKeptInk then reports it as Unreadable and leaves it in place, instead of setting it
    // aside half written.
    UniqueFile file(::CreateFileW(LongPathForm(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file)
        return ::GetLastError();
    LARGE_INTEGER length{};
    if (!::GetFileSizeEx(file.get(), &length))
        return ::GetLastError();
    size = static_cast<uint64_t>(length.QuadPart);
    // Checked before the buffer is allocated. This is not an error code: 0 is returned with
    // tooLarge set, and size is filled in for the log.
    if (size > kMaxKeptInkFileBytes) {
        tooLarge = true;
        return 0;
    }
    bytes.resize(static_cast<size_t>(size));
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD read = 0;
        // ReadFile takes a 32-bit count, so the file is read in pieces of at most 1 MiB.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
        if (!::ReadFile(file.get(), bytes.data() + done, chunk, &read, nullptr))
            return ::GetLastError();
        if (read == 0)
            break;  // shorter than it was a moment ago: the decoder says so
        done += read;
    }
    bytes.resize(done);
    return 0;
}

}  // namespace

DWORD KeptInkFolder(std::wstring& path) {
    std::wstring base;
    if (!ReadEnvironment(L"LOCALAPPDATA", base)) {
        PWSTR found = nullptr;
        const HRESULT hr = ::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &found);
        // The buffer has to be freed whether the call succeeded or not, so the failure is returned
        // only after that.
        if (SUCCEEDED(hr) && found)
            base = found;
        ::CoTaskMemFree(found);
        if (FAILED(hr))
            return HresultError(hr);
        if (base.empty())
            return ERROR_PATH_NOT_FOUND;
    }
    // CreateDirectoryW makes one level at a time, so the parent comes first. path is written only
    // once both folders exist.
    const std::wstring program = Join(base, kProgramFolder);
    if (const DWORD error = MakeFolder(program))
        return error;
    const std::wstring ink = Join(program, kInkFolder);
    if (const DWORD error = MakeFolder(ink))
        return error;
    path = ink;
    return 0;
}

std::wstring KeptInkFileName(const std::wstring& fullName, const std::wstring& title,
                             int slideCount) {
    // Control characters keep the two kinds of key apart: a FullName holds none.
    const uint64_t hash = fullName.empty()
                              ? HashText(L"\x01" + title + L"\x01" + std::to_wstring(slideCount))
                              : HashText(LowerCase(fullName));
    return TitlePart(title) + L' ' + Hex16(hash) + kKeptInkExtension;
}

std::wstring DescribeFileError(DWORD error) {
    const wchar_t* what = nullptr;
    switch (error) {
        case ERROR_FILENAME_EXCED_RANGE:
            what = L"the path is too long";
            break;
        case ERROR_PATH_NOT_FOUND:
            what = L"a folder on the path is missing";
            break;
        case ERROR_FILE_NOT_FOUND:
            what = L"no such file";
            break;
        case ERROR_ACCESS_DENIED:
            what = L"access denied";
            break;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            what = L"the file is in use";
            break;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            what = L"the disk is full";
            break;
        case ERROR_INVALID_NAME:
            what = L"the name is not valid";
            break;
        case ERROR_INVALID_DATA:
            what = L"the ink cannot be kept as it is";
            break;
        default:
            break;
    }
    std::wstring text = L"error " + std::to_wstring(error);
    // A code not listed above gives the bare number, such as "error 87".
    if (what)
        text += std::wstring(L" (") + what + L")";
    return text;
}

std::optional<KeptInk> LoadKeptInk(const std::wstring& path, KeptInkLoad* outcome,
                                   DWORD* outError) {
    // Survives only in the branch for other read errors; the remaining branches set it, and the
    // value for outError is chosen by it at the end.
    KeptInkLoad result = KeptInkLoad::Unreadable;
    std::optional<KeptInk> ink;
    std::vector<uint8_t> bytes;
    bool tooLarge = false;
    uint64_t size = 0;
    const DWORD error = ReadKeptFile(path, bytes, tooLarge, size);
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
        result = KeptInkLoad::Missing;
    } else if (error) {
        Log::Write(L"kept ink not read: " + path + L": " + DescribeFileError(error));
    } else if (tooLarge) {
        SetAside(path, L"the file has " + std::to_wstring(size) + L" bytes, more than " +
                           std::to_wstring(kMaxKeptInkFileBytes));
        result = KeptInkLoad::SetAside;
    } else {
        std::wstring why;
        ink = DecodeKeptInk(bytes, &why);
        if (ink) {
            result = KeptInkLoad::Loaded;
        } else {
            SetAside(path, why);
            result = KeptInkLoad::SetAside;
        }
    }
    if (outcome)
        *outcome = result;
    if (outError)
        *outError = result == KeptInkLoad::Unreadable ? error : 0;
    return ink;
}

DWORD SaveKeptInk(const std::wstring& path, const KeptInk& ink, std::wstring* why) {
    const std::vector<uint8_t> bytes = EncodeKeptInk(ink, why);
    // No bytes means the encoder refused. Returning before the write leaves a file already at path
    // as it was.
    if (bytes.empty())
        return ERROR_INVALID_DATA;
    return WriteWholeFile(LongPathForm(path), bytes);
}

std::vector<std::wstring> KeptFilesToDelete(std::vector<KeptFileEntry> files, uint64_t now,
                                            const KeptInkLimits& limits) {
    auto age = [now](const KeptFileEntry& file) {
        // The times are unsigned: without the test, a file dated after now would wrap round to an
        // enormous age and be deleted.
        return now > file.lastWrite ? now - file.lastWrite : 0;
    };
    // Newest first; a name settles a tie, so the outcome never depends on the listing's order.
    std::sort(files.begin(), files.end(), [](const KeptFileEntry& a, const KeptFileEntry& b) {
        return a.lastWrite != b.lastWrite ? a.lastWrite > b.lastWrite : a.name < b.name;
    });
    std::vector<std::wstring> doomed;
    size_t presentations = 0;
    uint64_t total = 0;
    bool full = false;
    for (const KeptFileEntry& file : files) {
        const KeptKind kind = KindOf(file.name);
        if (kind == KeptKind::Other)
            continue;
        // Leftovers are judged by age alone; they take up neither a presentation's place nor any
        // of the byte total.
        if (kind == KeptKind::Leftover) {
            if (age(file) > limits.leftoverAge)
                doomed.push_back(file.name);
            continue;
        }
        bool keep = age(file) <= limits.maxAge;
        // Counted only for .tptink files young enough to stay, so set-aside and expired files use
        // up no place. With a limit of 50, the 51st newest is dropped.
        if (keep && kind == KeptKind::Kept)
            keep = ++presentations <= limits.presentations;
        if (keep && !full) {
            // Compares the size with the room left instead of adding first, so the sum cannot
            // overflow. With a limit of 256 MiB and 200 MiB taken, a 60 MiB file exceeds the 56
            // MiB left and sets full. It stays set, so every older kept or set-aside file goes
            // too, even one of 1 MiB that would have fitted.
            full = file.size > limits.totalBytes - std::min(total, limits.totalBytes);
            total += file.size;
        }
        if (!keep || full)
            doomed.push_back(file.name);
    }
    return doomed;
}

DWORD ListKeptFiles(const std::wstring& folder, std::vector<KeptFileEntry>& files) {
    files.clear();
    WIN32_FIND_DATAW found{};
    UniqueFind search(::FindFirstFileW(LongPathForm(Join(folder, L"*")).c_str(), &found));
    if (!search) {
        const DWORD error = ::GetLastError();
        // Finding no entry at all is an empty list, not a failure; a missing folder gives a
        // different code and is returned.
        return error == ERROR_FILE_NOT_FOUND ? 0 : error;
    }
    do {
        // In a do-while loop, continue goes on to the condition, so the next entry is still
        // fetched.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        if (KindOf(found.cFileName) == KeptKind::Other)
            continue;
        KeptFileEntry entry;
        entry.name = found.cFileName;
        // Widened to 64 bits before the shift; shifting a 32-bit value by 32 is undefined.
        entry.lastWrite = (uint64_t{found.ftLastWriteTime.dwHighDateTime} << 32) |
                          found.ftLastWriteTime.dwLowDateTime;
        entry.size = (uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow;
        files.push_back(std::move(entry));
    } while (::FindNextFileW(search.get(), &found));
    // The loop ends only when FindNextFileW fails, so the code tells the normal end from a broken
    // listing. After a broken one ApplyKeptInkRetention deletes nothing, as it would be judging by
    // part of the folder.
    const DWORD error = ::GetLastError();
    return error == ERROR_NO_MORE_FILES ? 0 : error;
}

DWORD ApplyKeptInkRetention(const std::wstring& folder, uint64_t now, const KeptInkLimits& limits,
                            size_t* deleted) {
    if (deleted)
        *deleted = 0;
    std::vector<KeptFileEntry> files;
    if (const DWORD error = ListKeptFiles(folder, files))
        return error;
    DWORD first = 0;
    for (const std::wstring& name : KeptFilesToDelete(std::move(files), now, limits)) {
        if (::DeleteFileW(LongPathForm(Join(folder, name)).c_str())) {
            if (deleted)
                ++*deleted;
            continue;
        }
        const DWORD error = ::GetLastError();
        // A file that cannot be deleted does not stop the others; the first such error is returned
        // at the end. One that is already gone is neither an error nor counted as deleted.
        if (!first && error != ERROR_FILE_NOT_FOUND)
            first = error;
    }
    return first;
}

// The same scale as KeptFileEntry::lastWrite, so the two can be subtracted to give an age.
uint64_t FileTimeNow() noexcept {
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    return (uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime;
}

}  // namespace tpt

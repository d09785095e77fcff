#pragma once
// The kept-ink files on disk: one "<title> <16 hex digits>.tptink" per
// presentation in %LOCALAPPDATA%\TamberPptTool\ink, a damaged one set aside as
// "<name>.bad", and the rule that keeps the folder small. Failures return the
// Windows error code (0 for success).

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/LongPath.h"
#include "tool/inkstore/KeptInk.h"

namespace tpt {

inline constexpr wchar_t kKeptInkExtension[] = L".tptink";
inline constexpr wchar_t kSetAsideExtension[] = L".bad";
// The title part of a name when the presentation has none.
inline constexpr wchar_t kUntitledKeptInk[] = L"放映";
inline constexpr size_t kMaxKeptInkTitleLength = 60;

// %LOCALAPPDATA%\TamberPptTool\ink, both levels created when missing. The
// variable comes first (an unset or empty one does not count), then the
// shell's Local AppData folder.
DWORD KeptInkFolder(std::wstring& path);

// The file's name for a presentation: its title made fit for a file name
// (a presentation file's extension dropped, characters a name may not hold
// replaced by '_', blanks and dots trimmed at both ends, at most
// kMaxKeptInkTitleLength characters, kUntitledKeptInk when nothing is left), a
// blank, 16 lower-case hex digits of a hash of the FullName lower-cased (so
// two spellings of one path give one name) or, without a FullName, of the
// title and the slide count; and ".tptink".
std::wstring KeptInkFileName(const std::wstring& fullName, const std::wstring& title,
                             int slideCount);

// A Windows error code as the log says it: "error 206 (the path is too long)".
std::wstring DescribeFileError(DWORD error);

// What LoadKeptInk found.
enum class KeptInkLoad {
    Loaded,
    Missing,     // no such file
    SetAside,    // damaged, another version or too large: moved to <path>.bad
    Unreadable,  // there, but it could not be opened or read (left as it is)
};

// The document kept at path; nothing when there is none or it does not read.
// A file that does not decode is moved aside (replacing an older .bad of that
// name) and said in the log in one line; one that cannot be opened or read is
// said and left, and error (when given) gets why (0 otherwise). Never reads
// more than kMaxKeptInkFileBytes.
std::optional<KeptInk> LoadKeptInk(const std::wstring& path, KeptInkLoad* outcome = nullptr,
                                   DWORD* error = nullptr);
// Encodes and writes the document through WriteWholeFile; ERROR_INVALID_DATA
// when it cannot be encoded (why, when given, says what).
DWORD SaveKeptInk(const std::wstring& path, const KeptInk& ink, std::wstring* why = nullptr);

// A file in the kept-ink folder as the retention rule sees it.
struct KeptFileEntry {
    std::wstring name;
    uint64_t lastWrite = 0;  // FILETIME (UTC, 100 ns since 1601)
    uint64_t size = 0;       // bytes
};

struct KeptInkLimits {
    size_t presentations = 50;                       // .tptink files
    uint64_t maxAge = 30ull * 24 * 3600 * 10000000;  // 30 days in FILETIME units
    uint64_t totalBytes = 256ull << 20;              // .tptink and .bad together
    uint64_t leftoverAge = 3600ull * 10000000;       // a write's .tmp that was never renamed
};

// The names to delete so that what stays is: the .tptink files of the
// `presentations` most recently written, none older than maxAge; set-aside
// .bad files no older than maxAge; all of it within totalBytes, the oldest
// going first; and no ".tptink.tmp" older than leftoverAge. Other names are
// never given back. A time after now counts as now.
std::vector<std::wstring> KeptFilesToDelete(std::vector<KeptFileEntry> files, uint64_t now,
                                            const KeptInkLimits& limits = {});

// The folder's kept-ink files (.tptink, .tptink.bad, .tptink.tmp).
DWORD ListKeptFiles(const std::wstring& folder, std::vector<KeptFileEntry>& files);
// Lists the folder and deletes what KeptFilesToDelete names; the first error,
// and deleted (when given) the number of files removed.
DWORD ApplyKeptInkRetention(const std::wstring& folder, uint64_t now,
                            const KeptInkLimits& limits = {}, size_t* deleted = nullptr);

// The current time as FILETIME units.
uint64_t FileTimeNow() noexcept;

}  // namespace tpt

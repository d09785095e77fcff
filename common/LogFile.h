#pragma once
// One log file on disk: whole UTF-8 lines appended, the file kept at most
// `limit` bytes by renaming it to "<file>.1" (replacing an older one) and
// starting afresh. The process-wide log (Log.h) writes through one of these.
//
// An elevated process writes in the user's own folder, which any program of
// that user may swap for a junction or fill with a hard link to a system file.
// Guarded, the log writes only through a folder it holds open (so it cannot be
// renamed or replaced meanwhile) that is no reparse point, into a file that is
// neither a reparse point nor one of several links, and never renames: a full
// file takes no more lines until a plain run rotates it.

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace tpt {

inline constexpr uint64_t kLogLimitBytes = 512 * 1024;

enum class LogMode {
    Plain,    // an ordinary process: the file opened by path, rotated when full
    Guarded,  // an elevated one: see above
};

// "2026-03-05 14:07:09.042 text" and CRLF, UTF-8. Line breaks and other
// control characters in the text become spaces: one event, one line.
std::string FormatLogLine(const SYSTEMTIME& localTime, std::wstring_view text);

// Whether a handle the guarded log opened may be written through: `folder`,
// a directory that is no reparse point; otherwise a file that is no reparse
// point and has exactly one name.
bool IsPlainForGuardedLog(const BY_HANDLE_FILE_INFORMATION& info, bool folder) noexcept;

class LogFile {
  public:
    explicit LogFile(std::wstring path, uint64_t limit = kLogLimitBytes,
                     LogMode mode = LogMode::Plain);

    // Appends one line stamped with the local time now. False when it could
    // not be written (no folder, no room, a file held open by another
    // program): the caller goes on regardless.
    bool Append(std::wstring_view text) noexcept;
    // The same with a given time (a test's seam for the stamp).
    bool Append(const SYSTEMTIME& localTime, std::wstring_view text) noexcept;

    const std::wstring& Path() const noexcept { return path_; }
    std::wstring OldPath() const { return path_ + L".1"; }

  private:
    bool AppendPlain(const std::string& line) const;
    bool AppendGuarded(const std::string& line) const;

    std::wstring path_;
    uint64_t limit_;
    LogMode mode_;
};

}  // namespace tpt

#pragma once
// One log file on disk: whole UTF-8 lines appended, the file kept at most
// `limit` bytes by renaming it to "<file>.1" (replacing an older one) and
// starting afresh. The process-wide log (Log.h) writes through one of these.

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace tpt {

inline constexpr uint64_t kLogLimitBytes = 512 * 1024;

// "2026-03-05 14:07:09.042 text" and CRLF, UTF-8. Line breaks and other
// control characters in the text become spaces: one event, one line.
std::string FormatLogLine(const SYSTEMTIME& localTime, std::wstring_view text);

class LogFile {
  public:
    explicit LogFile(std::wstring path, uint64_t limit = kLogLimitBytes);

    // Appends one line stamped with the local time now. False when it could
    // not be written (no folder, no room, a file held open by another
    // program): the caller goes on regardless.
    bool Append(std::wstring_view text) noexcept;
    // The same with a given time (a test's seam for the stamp).
    bool Append(const SYSTEMTIME& localTime, std::wstring_view text) noexcept;

    const std::wstring& Path() const noexcept { return path_; }
    std::wstring OldPath() const { return path_ + L".1"; }

  private:
    std::wstring path_;
    uint64_t limit_;
};

}  // namespace tpt

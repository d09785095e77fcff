#pragma once
// A file the programs keep, replaced whole: the bytes go to a temporary name
// next to it, are flushed to the disk and then moved over the old file in one
// step, so that a crash or a power cut leaves the old file or the new one,
// never a part. Failures return the Windows error code (0 for success).

#include <windows.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tpt {

DWORD WriteWholeFile(const std::wstring& path, std::span<const uint8_t> bytes);

// The two halves of WriteWholeFile, for a caller that replaces the old file
// its own way (or has something to do in between).
//
// The temporary name next to path.
std::wstring WholeFileTemporary(const std::wstring& path);
enum class WholeFileStep { Create, Write };
struct WholeFileFailure {
    WholeFileStep step;
    DWORD code;
};
// Writes the bytes to WholeFileTemporary(path) and flushes them to the disk;
// on a failure nothing of the temporary file is left.
std::optional<WholeFileFailure> StageWholeFile(const std::wstring& path,
                                               std::span<const uint8_t> bytes);

}  // namespace tpt

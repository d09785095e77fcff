#pragma once
// A file the programs keep, replaced whole: the bytes go to a temporary name
// next to it, are flushed to the disk and then moved over the old file in one
// step, so that a crash or a power cut leaves the old file or the new one,
// never a part. Failures return the Windows error code (0 for success).

#include <windows.h>

#include <cstdint>
#include <span>
#include <string>

namespace tpt {

DWORD WriteWholeFile(const std::wstring& path, std::span<const uint8_t> bytes);

}  // namespace tpt

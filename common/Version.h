#pragma once
// The version record "v.txt" and the path helpers both programs use.

#include <cstdint>
#include <string>

namespace tpt {

struct VersionRecord {
    int32_t parts[4] = {0, 0, 0, 0};
    int32_t count = 0;
    bool valid = false;
    std::wstring text;
};

// Trims blanks and U+FEFF, skips one leading v/V, reads up to four dotted
// decimal components and ignores whatever follows them.
VersionRecord ParseVersion(const std::wstring& source);
int CompareVersions(const VersionRecord& a, const VersionRecord& b) noexcept;
std::wstring VersionToText(const VersionRecord& record);
// Reads at most the first 255 bytes; a missing file gives the empty record.
bool ReadVersionFile(const std::wstring& path, VersionRecord& record);

// The full path of the running executable (no length limit); empty on failure.
std::wstring ExecutablePath();
std::wstring ProgramFolder();
std::wstring DirectoryOf(const std::wstring& path);
std::wstring JoinPath(const std::wstring& folder, const std::wstring& name);
bool FileExists(const std::wstring& path);
std::wstring LocalVersionPath();
bool ReadLocalVersion(VersionRecord& record);

}  // namespace tpt

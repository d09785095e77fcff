#pragma once
// Paths of the build tree and scratch folders, as Windows paths.

#include <string>
#include <string_view>
#include <vector>

namespace tpt::test {

// A Unix path (as CMake knows it) as the Windows path Wine maps it to (Z:);
// a path that is already a Windows one is returned unchanged.
std::wstring WindowsPath(std::string_view path);
// <build tree>\relative (forward slashes allowed in relative).
std::wstring BuildPath(std::wstring_view relative);
// A new, empty folder under %TEMP% (not removed automatically: prefer TempFolder).
std::wstring MakeScratchFolder(std::wstring_view prefix);
// Removes a folder and everything in it; quietly does nothing when absent.
void RemoveFolder(const std::wstring& folder);

// A new, empty folder under %TEMP% for one scope, removed with everything in it.
class TempFolder {
  public:
    explicit TempFolder(std::wstring_view prefix = L"tpt-test");
    ~TempFolder();
    TempFolder(TempFolder&& other) noexcept;
    TempFolder& operator=(TempFolder&& other) noexcept;
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Empty when the folder could not be made.
    const std::wstring& Path() const noexcept { return path_; }
    std::wstring Child(std::wstring_view name) const;
    // Writes the bytes as they are (no newline conversion), making folders on
    // the way; the full path.
    std::wstring WriteFile(std::wstring_view name, std::string_view bytes) const;

  private:
    std::wstring path_;
};
// Whole file as UTF-8 bytes; empty when missing. Opened with full sharing so
// a program still writing it is not disturbed.
std::string ReadFileText(const std::wstring& path);
// Writes the whole file (replacing it); false when it cannot be written.
bool WriteFileText(const std::wstring& path, std::string_view bytes);
// Lines of such a file, without line ends; the last line only when complete.
std::vector<std::string> ReadFileLines(const std::wstring& path);
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view text);

}  // namespace tpt::test

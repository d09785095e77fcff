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
// A new, empty folder under %TEMP% (not removed automatically).
std::wstring MakeScratchFolder(std::wstring_view prefix);
// Removes a folder and everything in it; quietly does nothing when absent.
void RemoveFolder(const std::wstring& folder);
// Whole file as UTF-8 bytes; empty when missing. Opened with full sharing so
// a program still writing it is not disturbed.
std::string ReadFileText(const std::wstring& path);
// Lines of such a file, without line ends; the last line only when complete.
std::vector<std::string> ReadFileLines(const std::wstring& path);
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view text);

}  // namespace tpt::test

#pragma once
// Paths that may pass MAX_PATH (a deep profile folder, OneDrive, a long title).

#include <string>

namespace tpt {

// The form of path that Windows opens whatever its length: an absolute path
// of MAX_PATH - 12 characters or more gets the "\\?\" ("\\?\UNC\") prefix,
// made whole first (separators, "." and ".." resolved); shorter ones and those
// that already have it are returned unchanged.
std::wstring LongPathForm(const std::wstring& path);

}  // namespace tpt

#pragma once
// The annotated slides on disk: the user's Pictures folder and the folders
// under it. Failures return the Windows error code (0 for success). Paths are
// opened in their long form (LongPathForm), so a deep Pictures folder works.

#include <windows.h>

#include "common/WholeFile.h"

#include <cstdint>
#include <span>
#include <string>

namespace tpt {

// The user's Pictures folder as the shell knows it; an error when it has none
// or the folder is not there.
DWORD PicturesFolder(std::wstring& path);
// "Pictures\Tamber PPT tool", created when missing (Pictures itself is not).
DWORD AnnotationsFolder(std::wstring& path);
// A folder below an existing one, created when missing; existed (when given)
// says whether it was there already.
DWORD MakeSubfolder(const std::wstring& parent, const std::wstring& name, std::wstring& path,
                    bool* existed = nullptr);

}  // namespace tpt

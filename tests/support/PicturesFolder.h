#pragma once
// The user's Pictures folder moved for one scope, the way Windows moves it
// (the folder's Location tab): the "My Pictures" value under the user's
// "User Shell Folders" key. The shell's known-folder lookup reads it on every
// call, in this process and in any program started in the same prefix. The
// old value, and the shell's cached copy under "Shell Folders", are put back
// at scope end.

#include <memory>
#include <optional>
#include <string>

#include "support/TestPaths.h"

namespace tpt::test {

class PicturesFolderOverride {
  public:
    // folder: the new Pictures folder (it need not exist).
    explicit PicturesFolderOverride(const std::wstring& folder);
    ~PicturesFolderOverride();
    PicturesFolderOverride(const PicturesFolderOverride&) = delete;
    PicturesFolderOverride& operator=(const PicturesFolderOverride&) = delete;

  private:
    std::optional<std::wstring> previous_;
    std::optional<std::wstring> previousCache_;
};

// A Pictures folder of the tests' own (an empty folder under %TEMP%) for as
// long as anyone holds it: programs started meanwhile write there instead of
// the prefix's Pictures (which Wine links to the Unix home). Holders at the
// same time share one; the last to go puts the old location back and removes
// the folder with what was written into it.
class TestPictures {
  public:
    static std::shared_ptr<TestPictures> Acquire();
    const std::wstring& Path() const noexcept { return path_; }

  private:
    TestPictures();
    TempFolder root_;
    std::wstring path_;
    PicturesFolderOverride override_;
};

}  // namespace tpt::test

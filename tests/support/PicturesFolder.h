#pragma once
// The user's Pictures folder moved for one scope, the way Windows moves it
// (the folder's Location tab): the "My Pictures" value under the user's
// "User Shell Folders" key. The shell's known-folder lookup reads it on every
// call, in this process and in any program started in the same prefix. The
// old value is put back at scope end.

#include <optional>
#include <string>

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
};

}  // namespace tpt::test

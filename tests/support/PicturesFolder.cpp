/*
 * Points the user's "My Pictures" registry value at another folder and later puts the old state
 * back. PicturesFolderOverride reads both keys before it writes, and its destructor restores both.
 * TestPictures joins such an override to a temporary folder, and Acquire shares one instance among
 * its holders.
 */
#include "support/PicturesFolder.h"

#include <windows.h>

namespace tpt::test {

namespace {

constexpr wchar_t kUserKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
// The old programs' copy of the resolved paths, which the shell rewrites.
constexpr wchar_t kCacheKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr wchar_t kValue[] = L"My Pictures";

std::optional<std::wstring> ReadValue(const wchar_t* key) {
    wchar_t buffer[1024];
    DWORD size = sizeof(buffer);
    // RRF_NOEXPAND keeps variables such as %USERPROFILE% unexpanded, so the restore writes back
    // the text as it was stored.
    if (::RegGetValueW(HKEY_CURRENT_USER, key, kValue,
                       RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, buffer,
                       &size) != ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(buffer);
}

// No data means the value was absent, so it is deleted. The size is in bytes with the terminator:
// four characters take 10.
void PutValue(const wchar_t* key, DWORD type, const std::optional<std::wstring>& data) {
    if (!data) {
        ::RegDeleteKeyValueW(HKEY_CURRENT_USER, key, kValue);
        return;
    }
    ::RegSetKeyValueW(HKEY_CURRENT_USER, key, kValue, type, data->c_str(),
                      static_cast<DWORD>((data->size() + 1) * sizeof(wchar_t)));
}

}  // namespace

PicturesFolderOverride::PicturesFolderOverride(const std::wstring& folder)
    : previous_(ReadValue(kUserKey)), previousCache_(ReadValue(kCacheKey)) {
    PutValue(kUserKey, REG_EXPAND_SZ, folder);
}

PicturesFolderOverride::~PicturesFolderOverride() {
    PutValue(kUserKey, REG_EXPAND_SZ, previous_);
    PutValue(kCacheKey, REG_SZ, previousCache_);
}

// The members' declaration order matters: on destruction the override goes first, then the folder
// is removed.
TestPictures::TestPictures()
    : root_(L"tpt-pictures"), path_(root_.Child(L"Pictures")), override_(path_) {
    ::CreateDirectoryW(path_.c_str(), nullptr);
}

std::shared_ptr<TestPictures> TestPictures::Acquire() {
    // Being weak, this does not keep the folder alive after its last holder.
    static std::weak_ptr<TestPictures> current;
    std::shared_ptr<TestPictures> held = current.lock();
    if (!held) {
        held.reset(new TestPictures());
        current = held;
    }
    return held;
}

}  // namespace tpt::test

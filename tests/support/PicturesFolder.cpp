#include "support/PicturesFolder.h"

#include <windows.h>

namespace tpt::test {

namespace {

constexpr wchar_t kKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
constexpr wchar_t kValue[] = L"My Pictures";

void SetValue(const std::wstring& data) {
    ::RegSetKeyValueW(HKEY_CURRENT_USER, kKey, kValue, REG_EXPAND_SZ, data.c_str(),
                      static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
}

}  // namespace

PicturesFolderOverride::PicturesFolderOverride(const std::wstring& folder) {
    wchar_t buffer[1024];
    DWORD size = sizeof(buffer);
    if (::RegGetValueW(HKEY_CURRENT_USER, kKey, kValue,
                       RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, buffer,
                       &size) == ERROR_SUCCESS) {
        previous_ = buffer;
    }
    SetValue(folder);
}

TestPictures::TestPictures()
    : root_(L"tpt-pictures"), path_(root_.Child(L"Pictures")), override_(path_) {
    ::CreateDirectoryW(path_.c_str(), nullptr);
}

std::shared_ptr<TestPictures> TestPictures::Acquire() {
    static std::weak_ptr<TestPictures> current;
    std::shared_ptr<TestPictures> held = current.lock();
    if (!held) {
        held.reset(new TestPictures());
        current = held;
    }
    return held;
}

PicturesFolderOverride::~PicturesFolderOverride() {
    if (previous_)
        SetValue(*previous_);
    else
        ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, kValue);
}

}  // namespace tpt::test

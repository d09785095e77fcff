/*
 * Finds the user's Pictures folder and makes folders below it, each step returning a Windows error
 * code or 0. AnnotationsFolder chains the two and stops at the first error, so nothing is created
 * when Pictures itself is missing.
 */
#include "tool/annotations/AnnotationFiles.h"

#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>

#include "common/LongPath.h"
#include "common/WinHandles.h"
#include "tool/annotations/AnnotationNames.h"

namespace tpt {

DWORD PicturesFolder(std::wstring& path) {
    PWSTR found = nullptr;
    const HRESULT hr = ::SHGetKnownFolderPath(FOLDERID_Pictures, 0, nullptr, &found);
    if (SUCCEEDED(hr) && found)
        path = found;
    ::CoTaskMemFree(found);
    // An HRESULT that wraps a Win32 error is unwrapped, so 0x80070005 comes back as 5; others are
    // passed on whole.
    if (FAILED(hr))
        return HRESULT_FACILITY(hr) == FACILITY_WIN32 ? HRESULT_CODE(hr) : static_cast<DWORD>(hr);
    // The shell may hand out the path of a folder that was removed.
    const DWORD attributes = ::GetFileAttributesW(LongPathForm(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return ::GetLastError();
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return ERROR_DIRECTORY;
    return 0;
}

DWORD MakeSubfolder(const std::wstring& parent, const std::wstring& name, std::wstring& path,
                    bool* existed) {
    path = parent;
    if (!path.empty() && path.back() != L'\\')
        path += L'\\';
    path += name;
    if (existed)
        *existed = false;
    if (::CreateDirectoryW(LongPathForm(path).c_str(), nullptr))
        return 0;
    // Read at once, since the attribute query below can overwrite the last error.
    const DWORD error = ::GetLastError();
    // A folder already there counts as success, but a plain file of that name still returns
    // ERROR_ALREADY_EXISTS.
    if (error == ERROR_ALREADY_EXISTS) {
        const DWORD attributes = ::GetFileAttributesW(LongPathForm(path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            if (existed)
                *existed = true;
            return 0;
        }
    }
    return error;
}

DWORD AnnotationsFolder(std::wstring& path) {
    std::wstring pictures;
    if (const DWORD error = PicturesFolder(pictures))
        return error;
    return MakeSubfolder(pictures, kAnnotationsFolderName, path);
}

}  // namespace tpt

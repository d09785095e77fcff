#include "tool/annotations/AnnotationFiles.h"

#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>

#include "common/WinHandles.h"
#include "tool/annotations/AnnotationNames.h"

namespace tpt {

DWORD PicturesFolder(std::wstring& path) {
    PWSTR found = nullptr;
    const HRESULT hr = ::SHGetKnownFolderPath(FOLDERID_Pictures, 0, nullptr, &found);
    if (SUCCEEDED(hr) && found)
        path = found;
    ::CoTaskMemFree(found);
    if (FAILED(hr))
        return HRESULT_FACILITY(hr) == FACILITY_WIN32 ? HRESULT_CODE(hr) : static_cast<DWORD>(hr);
    // The shell may hand out the path of a folder that was removed.
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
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
    if (::CreateDirectoryW(path.c_str(), nullptr))
        return 0;
    const DWORD error = ::GetLastError();
    if (error == ERROR_ALREADY_EXISTS) {
        const DWORD attributes = ::GetFileAttributesW(path.c_str());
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

DWORD WriteWholeFile(const std::wstring& path, std::span<const uint8_t> bytes) {
    const std::wstring temporary = path + L".tmp";
    {
        UniqueFile file(::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file)
            return ::GetLastError();
        size_t done = 0;
        while (done < bytes.size()) {
            const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
            DWORD written = 0;
            const BOOL ok = ::WriteFile(file.get(), bytes.data() + done, chunk, &written, nullptr);
            const DWORD error = ok ? ERROR_DISK_FULL : ::GetLastError();
            if (!ok || written == 0) {
                file.reset();
                ::DeleteFileW(temporary.c_str());
                return error;
            }
            done += written;
        }
        if (!::FlushFileBuffers(file.get())) {
            const DWORD error = ::GetLastError();
            file.reset();
            ::DeleteFileW(temporary.c_str());
            return error;
        }
    }
    if (!::MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        const DWORD error = ::GetLastError();
        ::DeleteFileW(temporary.c_str());
        return error;
    }
    return 0;
}

}  // namespace tpt

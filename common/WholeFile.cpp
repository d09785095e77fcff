#include "common/WholeFile.h"

#include <algorithm>

#include "common/WinHandles.h"

namespace tpt {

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

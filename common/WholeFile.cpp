/*
 * Replaces a file by way of a temporary one in the same folder. StageWholeFile writes, flushes and
 * closes it; WriteWholeFile then moves it over the target. Each failure after creation deletes the
 * temporary file.
 */
#include "common/WholeFile.h"

#include <algorithm>

#include "common/WinHandles.h"

namespace tpt {

std::wstring WholeFileTemporary(const std::wstring& path) {
    return path + L".tmp";
}

std::optional<WholeFileFailure> StageWholeFile(const std::wstring& path,
                                               std::span<const uint8_t> bytes) {
    const std::wstring temporary = WholeFileTemporary(path);
    UniqueFile file(::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return WholeFileFailure{WholeFileStep::Create, ::GetLastError()};
    size_t done = 0;
    while (done < bytes.size()) {
        // Chunks of at most 1 MiB keep the size within a DWORD.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
        DWORD written = 0;
        const BOOL ok = ::WriteFile(file.get(), bytes.data() + done, chunk, &written, nullptr);
        // Saved before the cleanup calls can change the last error. A successful write of zero
        // bytes counts as a full disk; otherwise the loop would never end.
        const DWORD error = ok ? ERROR_DISK_FULL : ::GetLastError();
        if (!ok || written == 0) {
            file.reset();
            ::DeleteFileW(temporary.c_str());
            return WholeFileFailure{WholeFileStep::Write, error};
        }
        done += written;
    }
    // Must precede the move, or the new name could reach the disk before its data.
    if (!::FlushFileBuffers(file.get())) {
        const DWORD error = ::GetLastError();
        file.reset();
        ::DeleteFileW(temporary.c_str());
        return WholeFileFailure{WholeFileStep::Write, error};
    }
    return std::nullopt;
}

DWORD WriteWholeFile(const std::wstring& path, std::span<const uint8_t> bytes) {
    if (auto failure = StageWholeFile(path, bytes))
        return failure->code;
    const std::wstring temporary = WholeFileTemporary(path);
    if (!::MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        const DWORD error = ::GetLastError();
        ::DeleteFileW(temporary.c_str());
        return error;
    }
    return 0;
}

}  // namespace tpt

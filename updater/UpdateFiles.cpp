#include "updater/UpdateFiles.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "common/HttpFetch.h"
#include "common/Log.h"
#include "common/ProgramNames.h"
#include "common/Version.h"
#include "common/WinHandles.h"
#include "updater/UpdateSteps.h"

namespace tpt {

namespace {

std::wstring Code(DWORD code) {
    return std::to_wstring(static_cast<unsigned long>(code));
}

std::wstring FileNameOf(const std::wstring& path) {
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// A scanner or an indexer that holds a file open for a moment.
bool IsPassingLock(DWORD code) {
    return code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED;
}

}  // namespace

bool MoveFileRetrying(const std::wstring& from, const std::wstring& to, DWORD& code,
                      std::chrono::milliseconds retryFor) {
    const auto deadline = std::chrono::steady_clock::now() + retryFor;
    std::chrono::milliseconds pause{25};
    for (;;) {
        // Written through: once this returns, a power cut cannot undo the rename.
        if (::MoveFileExW(from.c_str(), to.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            code = ERROR_SUCCESS;
            return true;
        }
        code = ::GetLastError();
        if (!IsPassingLock(code) || std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(400));
    }
}

std::wstring AppVersionPath(const std::wstring& appPath) {
    return JoinPath(DirectoryOf(appPath), kVersionFileName);
}

bool RestoreProgram(const std::wstring& appPath) {
    std::wstring old = appPath + L".old";
    if (FileExists(appPath) || !FileExists(old))
        return true;
    DWORD code = 0;
    const bool restored = MoveFileRetrying(old, appPath, code);
    Log::Write(restored ? L"restored: the program was only in " + FileNameOf(old) +
                              L" and has its name back"
                        : L"not restored: the program is only in " + FileNameOf(old) +
                              L" and could not get its name back (error " + Code(code) + L")");
    return restored;
}

void CleanLeftovers(const std::wstring& appPath) {
    std::wstring folder = DirectoryOf(appPath);
    std::wstring name = FileNameOf(appPath);
    // A swap cut off between its two renames left the program only in the
    // ".old" file: it goes back first. Until it is back, neither copy is touched.
    if (!RestoreProgram(appPath))
        return;
    // A partial download of a run that was cut off (".new.part"); a running
    // download holds it open without sharing, so this cannot pull it from
    // under another updater.
    const std::wstring leftovers[] = {name + L".old", name + L".new", name + L".new.part",
                                      std::wstring(kVersionFileName) + L".tmp"};
    for (const std::wstring& leftover : leftovers) {
        if (::DeleteFileW(JoinPath(folder, leftover).c_str()))
            Log::Write(L"removed " + leftover + L" of an earlier run");
    }
}

bool DownloadToFile(const std::wstring& url, const std::wstring& dest, const BodyLimits& limits,
                    std::wstring& error, int timeoutMs) {
    HttpHandles handles;
    uint32_t status = 0;
    uint64_t contentLength = 0;
    if (!OpenGetRequest(url, timeoutMs, handles, error, status, contentLength))
        return false;
    BodyRules rules;
    rules.verb = L"下载";
    rules.announced = contentLength;
    rules.limits = limits;
    // A body announced larger than allowed is refused before any file is made.
    if (!AnnouncedWithinLimit(rules, error))
        return false;

    std::wstring part = dest + L".part";
    uint64_t sum = 0;
    bool complete = false;
    {
        UniqueFile file(::CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) {
            DWORD code = ::GetLastError();
            if (code == ERROR_ACCESS_DENIED) {
                error = L"没有写入权限 —— 程序装在 " + DirectoryOf(dest) +
                        L"，需要管理员权限才能更新（UAC 被取消了？）";
            } else {
                error = L"写不了 " + part + L"（错误码 " + Code(code) + L"）";
            }
            return false;
        }
        FileSink sink(file.get());
        complete = ReadBody(handles.request.get(), sink, rules, sum, error);
        // On disk before it can take the program's place: a power cut after the
        // swap must not find a program of zeros.
        if (complete && sum != 0 && !::FlushFileBuffers(file.get())) {
            DWORD code = ::GetLastError();
            error = L"写磁盘失败（错误码 " + Code(code) + L"）";
            complete = false;
        }
        // The file is closed here, before it is deleted or renamed.
    }
    handles.Close();
    if (!complete) {
        ::DeleteFileW(part.c_str());
        return false;
    }
    if (sum == 0) {
        ::DeleteFileW(part.c_str());
        error = L"下载到 0 字节";
        return false;
    }
    DWORD code = 0;
    if (!MoveFileRetrying(part, dest, code)) {
        ::DeleteFileW(part.c_str());
        error = L"落盘失败（错误码 " + Code(code) + L"）";
        return false;
    }
    return true;
}

bool IsExecutableFile(const std::wstring& path) {
    UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return false;
    char mark[2] = {0, 0};
    DWORD read = 0;
    if (!::ReadFile(file.get(), mark, 2, &read, nullptr))
        return false;
    return read == 2 && mark[0] == 'M' && mark[1] == 'Z';
}

bool FileMatchesDigest(const std::wstring& path, uint64_t size, const Sha256Digest& digest) {
    Sha256Digest actual;
    uint64_t actualSize = 0;
    if (!Sha256OfFile(path, actual, actualSize))
        return false;
    return actualSize == size && actual == digest;
}

bool ReplaceProgram(const std::wstring& appPath, const std::wstring& newPath, std::wstring& error) {
    if (!FileExists(newPath)) {
        error = L"新版本文件不见了";
        return false;
    }
    std::wstring old = appPath + L".old";
    ::DeleteFileW(old.c_str());
    bool movedOld = false;
    DWORD code = 0;
    if (FileExists(appPath)) {
        if (!MoveFileRetrying(appPath, old, code)) {
            error = L"旧版本改名失败（错误码 " + Code(code) + L"）";
            if (code == ERROR_ACCESS_DENIED)
                error += L" —— 程序还在运行，或被杀毒软件锁住了";
            return false;
        }
        movedOld = true;
        PassStep(UpdateStep::OldMovedAside);
    }
    if (MoveFileRetrying(newPath, appPath, code)) {
        PassStep(UpdateStep::NewPlaced);
        // A program still running from the old file keeps it until the next CleanLeftovers.
        ::DeleteFileW(old.c_str());
        PassStep(UpdateStep::OldRemoved);
        return true;
    }
    const DWORD placeCode = code;
    const bool movedBack = movedOld && MoveFileRetrying(old, appPath, code);
    if (movedOld) {
        Log::Write(movedBack ? L"restored: the old program has its name back"
                             : L"not restored: the old program stays " + FileNameOf(old) +
                                   L" (error " + Code(code) + L")");
    }
    if (movedOld && !movedBack) {
        // Both files stay: the next start puts the program back from ".old".
        error = L"旧版本没能改回原名，程序现在是 " + FileNameOf(old) +
                L"（新版本落位失败，错误码 " + Code(placeCode) + L"）";
        return false;
    }
    error = L"新版本落位失败（错误码 " + Code(placeCode) + L"）";
    return false;
}

bool WriteVersionFile(const std::wstring& path, const std::wstring& text, std::wstring& error) {
    std::wstring tmp = path + L".tmp";
    std::string bytes = WideToUtf8(text);
    {
        UniqueFile file(::CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) {
            DWORD code = ::GetLastError();
            error = L"写不了 v.txt（错误码 " + Code(code) + L"）";
            return false;
        }
        if (!bytes.empty()) {
            DWORD written = 0;
            if (!::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                             nullptr) ||
                written != bytes.size()) {
                file.reset();
                ::DeleteFileW(tmp.c_str());
                error = L"v.txt 写入失败";
                return false;
            }
        }
        if (!::FlushFileBuffers(file.get())) {
            file.reset();
            ::DeleteFileW(tmp.c_str());
            error = L"v.txt 写入失败";
            return false;
        }
    }
    PassStep(UpdateStep::VersionStaged);
    DWORD code = 0;
    if (!MoveFileRetrying(tmp, path, code)) {
        ::DeleteFileW(tmp.c_str());
        error = L"v.txt 替换失败（错误码 " + Code(code) + L"）";
        return false;
    }
    PassStep(UpdateStep::VersionWritten);
    return true;
}

}  // namespace tpt

#include "updater/UpdateFiles.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "common/HttpFetch.h"
#include "common/Log.h"
#include "common/ProgramNames.h"
#include "common/Version.h"
#include "common/WholeFile.h"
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

namespace {

// attempt() until it succeeds, or fails otherwise than by a passing lock, or
// retryFor is over; code is the last error.
template <typename Attempt>
bool RetryWhileLocked(Attempt attempt, DWORD& code, std::chrono::milliseconds retryFor) {
    const auto deadline = std::chrono::steady_clock::now() + retryFor;
    std::chrono::milliseconds pause{25};
    for (;;) {
        if (attempt()) {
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

}  // namespace

bool MoveFileRetrying(const std::wstring& from, const std::wstring& to, DWORD& code,
                      std::chrono::milliseconds retryFor) {
    // Written through: once this returns, a power cut cannot undo the rename.
    return RetryWhileLocked(
        [&] {
            return ::MoveFileExW(from.c_str(), to.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
        },
        code, retryFor);
}

bool WaitUntilNameCanGo(const std::wstring& path, DWORD& code, std::chrono::milliseconds retryFor) {
    return RetryWhileLocked(
        [&] {
            UniqueFile probe(::CreateFileW(path.c_str(), DELETE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                           nullptr, OPEN_EXISTING, 0, nullptr));
            return static_cast<bool>(probe);
        },
        code, retryFor);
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
                                      WholeFileTemporary(kVersionFileName)};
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

namespace {

std::wstring MoveAsideError(DWORD code) {
    std::wstring error = L"旧版本改名失败（错误码 " + Code(code) + L"）";
    if (code == ERROR_ACCESS_DENIED)
        error += L" —— 程序还在运行，或被杀毒软件锁住了";
    return error;
}

// The new file takes the program's name, written through; then the ".old" copy goes.
bool PlaceNewProgram(const std::wstring& appPath, const std::wstring& newPath, DWORD& code) {
    if (!MoveFileRetrying(newPath, appPath, code))
        return false;
    PassStep(UpdateStep::NewPlaced);
    // A program still running from the old file keeps it until the next CleanLeftovers.
    ::DeleteFileW((appPath + L".old").c_str());
    PassStep(UpdateStep::OldRemoved);
    return true;
}

// Where the file system has no hard links: the program is renamed to ".old"
// and the new file takes its name. Between the two renames the folder lacks the
// program; a cut there is mended by the next run (RestoreProgram).
bool ReplaceByRenames(const std::wstring& appPath, const std::wstring& newPath,
                      std::chrono::milliseconds moveAsideWait, std::wstring& error) {
    const std::wstring old = appPath + L".old";
    bool movedOld = false;
    DWORD code = 0;
    if (FileExists(appPath)) {
        if (!MoveFileRetrying(appPath, old, code, moveAsideWait)) {
            error = MoveAsideError(code);
            return false;
        }
        movedOld = true;
        PassStep(UpdateStep::OldKept);
    }
    if (PlaceNewProgram(appPath, newPath, code))
        return true;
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

}  // namespace

bool MakeHardLink(const std::wstring& link, const std::wstring& existing, DWORD& code) {
    if (::CreateHardLinkW(link.c_str(), existing.c_str(), nullptr)) {
        code = ERROR_SUCCESS;
        return true;
    }
    code = ::GetLastError();
    return false;
}

bool ReplaceProgram(const std::wstring& appPath, const std::wstring& newPath, std::wstring& error) {
    return ReplaceProgram(appPath, newPath, error, &MakeHardLink);
}

bool ReplaceProgram(const std::wstring& appPath, const std::wstring& newPath, std::wstring& error,
                    HardLinkMaker makeLink) {
    if (!FileExists(newPath)) {
        error = L"新版本文件不见了";
        return false;
    }
    const std::wstring old = appPath + L".old";
    if (!FileExists(appPath) && FileExists(old)) {
        // An earlier run was cut off and the program could not be given its name
        // back: ".old" is its one copy, and it stays.
        error = L"程序现在只有 " + FileNameOf(old) + L"，没能改回原名，未替换";
        return false;
    }
    ::DeleteFileW(old.c_str());
    DWORD code = 0;
    if (!FileExists(appPath))
        return ReplaceByRenames(appPath, newPath, kLockedFileWait, error);
    // Held open without delete sharing, the program can neither lose its name nor
    // its ".old" name: no link is made that could not be taken away again.
    if (!WaitUntilNameCanGo(appPath, code)) {
        error = MoveAsideError(code);
        return false;
    }
    if (!makeLink(old, appPath, code))
        return ReplaceByRenames(appPath, newPath, kLockedFileWait, error);
    // The ".old" name is a second name of the program, and the new file replaces
    // the program's name in one step: at no moment is the program missing.
    PassStep(UpdateStep::OldKept);
    if (PlaceNewProgram(appPath, newPath, code))
        return true;
    // The program is untouched. Some systems refuse to replace the name of a program
    // that still runs yet let it be renamed: the renames get their turn. The lock
    // has been waited for once already.
    ::DeleteFileW(old.c_str());
    return ReplaceByRenames(appPath, newPath, std::chrono::milliseconds(0), error);
}

bool WriteVersionFile(const std::wstring& path, const std::wstring& text, std::wstring& error) {
    const std::string bytes = WideToUtf8(text);
    if (auto failure = StageWholeFile(
            path, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))) {
        error = failure->step == WholeFileStep::Create
                    ? L"写不了 v.txt（错误码 " + Code(failure->code) + L"）"
                    : std::wstring(L"v.txt 写入失败");
        return false;
    }
    PassStep(UpdateStep::VersionStaged);
    // The rename waits out a scanner holding the file and is written through.
    const std::wstring tmp = WholeFileTemporary(path);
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

#include "updater/UpdateWorker.h"

#include <shellapi.h>

#include "common/HttpFetch.h"
#include "common/Log.h"
#include "common/ProgramNames.h"
#include "common/UpdateRecord.h"
#include "common/Version.h"
#include "common/WinHandles.h"
#include "updater/CommandLine.h"
#include "updater/UpdateFiles.h"
#include "updater/UpdateSteps.h"
#include "updater/UpdaterState.h"

namespace tpt {

const wchar_t kWaitingForExitText[] = L"正在等待 Tamber PPT tool 退出…";
const wchar_t kStillRunningText[] =
    L"Tamber PPT tool 还在运行，没有退出，已放弃更新（程序没有改动）";
const wchar_t kUnreachableTextStart[] = L"打不开正在运行的 Tamber PPT tool（错误码 ";

namespace {

constexpr int kVersionTimeoutMs = 15000;
constexpr int kDownloadTimeoutMs = 60000;
constexpr size_t kShownBodyLength = 40;

std::wstring OwnExecutablePath() {
    wchar_t buffer[MAX_PATH] = {};
    DWORD n = ::GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::wstring(buffer, n) : std::wstring();
}

std::wstring ShownBody(const std::wstring& body) {
    if (body.size() <= kShownBodyLength)
        return body;
    return body.substr(0, kShownBodyLength) + L"…";
}

// Waits for the user's answer; false when the window went away first.
bool WaitForDecision(int32_t& decision) {
    UpdaterShared& s = Shared();
    std::unique_lock<std::mutex> lock(s.decisionLock);
    s.decisionChanged.wait(lock, [&] { return s.decision != DecisionNone || s.closing.load(); });
    if (s.closing)
        return false;
    decision = s.decision;
    return true;
}

bool NeedsElevation(const std::wstring& appPath, bool (*isElevated)() noexcept) {
    std::wstring probe = JoinPath(DirectoryOf(appPath), L".tpttool_write_test");
    UniqueFile file(::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file) {
        file.reset();
        ::DeleteFileW(probe.c_str());
        return false;
    }
    return !isElevated();
}

void RunWorker(HWND window, const UpdaterOptions& options) {
    UpdaterShared& s = Shared();
    const std::wstring& appPath = options.appPath;
    CleanLeftovers(appPath);

    std::wstring versionPath = AppVersionPath(appPath);
    VersionRecord current;
    bool recorded = ReadVersionFile(versionPath, current);
    {
        std::lock_guard<std::mutex> lock(s.statusLock);
        s.status.current = current;
        s.status.localRecorded = recorded;
    }
    if (s.closing)
        return;

    std::wstring body;
    std::wstring error;
    if (!HttpGetText(options.baseUrl + kVersionFileName, body, error, kVersionTimeoutMs,
                     kVersionTextLimit)) {
        SetStatus(window, UpdatePhase::Failed, L"检查更新失败：" + error);
        return;
    }
    VersionRecord latest = ParseVersion(body);
    if (!latest.valid) {
        SetStatus(window, UpdatePhase::Failed, L"服务器上的 v.txt 读不出格式：" + ShownBody(body));
        return;
    }
    {
        std::lock_guard<std::mutex> lock(s.statusLock);
        s.status.latest = latest;
        current = s.status.current;
    }
    // A version that would not be installed needs no check record.
    if (CompareVersions(latest, current) <= 0) {
        SetStatus(window, UpdatePhase::UpToDate, L"已经是最新版本，不用更新");
        return;
    }
    // Nothing from the site is trusted before its check record is: a build
    // with a publisher key needs a valid signature over version, digest and size.
    UpdateRecord record;
    if (!AcceptUpdateRecord(body, options.publicKey, record)) {
        SetStatus(window, UpdatePhase::Failed, L"服务器上的 v.txt 校验信息不对，已放弃更新");
        return;
    }

    if (!s.assumeYes) {
        SetStatus(window, UpdatePhase::Asking, L"发现新版本，要更新吗？");
        int32_t decision = DecisionNone;
        if (!WaitForDecision(decision))
            return;
        if (decision == DecisionSkip) {
            if (FileExists(appPath))
                LaunchApp(appPath);
            SetStatus(window, UpdatePhase::Finished, L"已跳过更新，打开原来的程序");
            return;
        }
    }
    if (s.closing)
        return;

    if (NeedsElevation(appPath, options.isElevated)) {
        SetStatus(window, UpdatePhase::Working, L"需要管理员权限，正在重新启动…");
        std::wstring self = options.selfPath.empty() ? OwnExecutablePath() : options.selfPath;
        if (RelaunchElevated(self, options.baseUrl, appPath)) {
            Log::Write(L"elevated copy started; this one closes");
            ::PostMessageW(window, WM_CLOSE, 0, 0);
            return;
        }
        const DWORD code = ::GetLastError();
        Log::Write(L"elevated copy not started (error " + std::to_wstring(code) +
                   L"); going on without");
    }

    std::wstring newPath = appPath + L".new";
    // One span from the first byte to the end of the swap: the end of the
    // process waits for it. Until the swap begins a closed window stops the
    // transfer at the next piece and the files are removed; from then on the
    // swap, the record and the restart are carried through.
    BusyScope busy;
    SetStatus(window, UpdatePhase::Downloading, L"正在下载…");
    ProgressReporter reporter(window);
    BodyLimits limits;
    bool begun = false;
    limits.progress = [&reporter, &begun](uint64_t received, uint64_t total) {
        reporter.ReportProgress(received, total);
        if (received > 0 && !begun) {
            begun = true;
            PassStep(UpdateStep::DownloadBegun);
        }
    };
    limits.cancel = &s.closing;
    // The record's size bounds what the site may send.
    limits.maxBytes = record.size;
    if (!DownloadToFile(options.baseUrl + kProgramFileName, newPath, limits, error,
                        kDownloadTimeoutMs)) {
        ::DeleteFileW(newPath.c_str());
        SetStatus(window, UpdatePhase::Failed, L"下载失败：" + error);
        return;
    }
    PassStep(UpdateStep::Downloaded);
    if (!IsExecutableFile(newPath)) {
        ::DeleteFileW(newPath.c_str());
        SetStatus(window, UpdatePhase::Failed,
                  L"下载到的不是可执行文件，已放弃（服务器上的文件对吗？）");
        return;
    }
    if (!FileMatchesDigest(newPath, record.size, record.sha256)) {
        ::DeleteFileW(newPath.c_str());
        SetStatus(window, UpdatePhase::Failed,
                  L"下载到的文件校验不通过，已放弃（文件损坏或被改过）");
        return;
    }
    PassStep(UpdateStep::Verified);
    if (s.closing) {
        ::DeleteFileW(newPath.c_str());
        return;
    }

    busy.Commit();
    SetStatus(window, UpdatePhase::Working, L"正在替换…");
    const CloseOutcome closed =
        CloseRunningInstance([&] { SetStatus(window, UpdatePhase::Working, kWaitingForExitText); });
    const std::wstring openError = std::to_wstring(static_cast<unsigned long>(closed.error));
    switch (closed.program) {
        case RunningProgram::NotRunning:
            Log::Write(L"no running program closed");
            break;
        case RunningProgram::Exited:
            Log::Write(L"running program closed");
            break;
        case RunningProgram::StillRunning:
            Log::Write(L"running program did not end within " +
                       std::to_wstring(kProgramExitWait.count() / 1000) + L" s");
            break;
        case RunningProgram::Unreachable:
            Log::Write(L"running program could not be opened (error " + openError + L")");
            break;
    }
    PassStep(UpdateStep::InstanceClosed);
    // A program that has not ended is not swapped from under it: it would go on
    // running the old version, and a success would have to pretend it had not
    // been running. Nothing has been changed yet, and nothing is.
    if (closed.program == RunningProgram::StillRunning ||
        closed.program == RunningProgram::Unreachable) {
        ::DeleteFileW(newPath.c_str());
        SetStatus(window, UpdatePhase::Failed,
                  closed.program == RunningProgram::StillRunning
                      ? std::wstring(kStillRunningText)
                      : kUnreachableTextStart + openError + L"），已放弃更新（程序没有改动）");
        return;
    }
    const bool wasRunning = closed.program == RunningProgram::Exited;
    if (wasRunning)
        SetStatus(window, UpdatePhase::Working, L"正在替换…");
    if (!ReplaceProgram(appPath, newPath, error, options.makeLink)) {
        const bool programInPlace = FileExists(appPath);
        // With the program only in ".old", the new file is the other copy: both stay.
        if (programInPlace || !FileExists(appPath + L".old"))
            ::DeleteFileW(newPath.c_str());
        if (wasRunning && programInPlace) {
            LaunchApp(appPath);
            SetStatus(window, UpdatePhase::Failed,
                      L"替换失败：" + error + L"（已保留旧版本并重新启动）");
        } else {
            SetStatus(window, UpdatePhase::Failed, L"替换失败：" + error);
        }
        return;
    }
    // The local record keeps only the version line, as before the check lines existed.
    if (!WriteVersionFile(versionPath, VersionLineOf(latest.text), error)) {
        SetStatus(window, UpdatePhase::Finished,
                  L"程序已更新，但 v.txt 没写成功：" + error + L"（下次可能重复下载）");
        return;
    }
    if (wasRunning)
        LaunchApp(appPath);
    SetStatus(window, UpdatePhase::Finished,
              wasRunning ? L"更新完成，已重新启动" : L"更新完成（程序原本没在运行）");
}

}  // namespace

void UpdateWorker(HWND window, UpdaterOptions options) noexcept {
    try {
        RunWorker(window, options);
    } catch (...) {
        // Only allocation failures can throw; the window keeps its last status.
    }
}

void ProgressReporter::ReportProgress(uint64_t received, uint64_t total) {
    int32_t percent = total == 0 ? -1 : static_cast<int32_t>(received * 100 / total);
    UpdaterShared& s = Shared();
    {
        std::lock_guard<std::mutex> lock(s.statusLock);
        s.status.received = received;
        s.status.total = total;
    }
    if (percent != lastPercent_) {
        lastPercent_ = percent;
        ::PostMessageW(window_, WM_UPDATER_REFRESH, 0, 0);
    }
}

bool RelaunchElevated(const std::wstring& selfPath, const std::wstring& baseUrl,
                      const std::wstring& appPath) {
    std::wstring parameters = ElevatedParameters(baseUrl, appPath);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = L"runas";
    info.lpFile = selfPath.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!::ShellExecuteExW(&info))
        return false;
    UniqueHandle process(info.hProcess);
    return true;
}

CloseOutcome CloseRunningInstance(const std::function<void()>& onWaiting) {
    CloseOutcome outcome;
    HWND control = ::FindWindowW(kControlWindowClass, nullptr);
    if (!control)
        return outcome;
    DWORD processId = 0;
    ::GetWindowThreadProcessId(control, &processId);
    if (processId == 0)
        return outcome;  // the window went away in between
    UniqueHandle process(
        ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process) {
        outcome.error = ::GetLastError();
        outcome.program = RunningProgram::Unreachable;
        return outcome;
    }
    if (onWaiting)
        onWaiting();
    DWORD_PTR ignored = 0;
    ::SendMessageTimeoutW(control, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, 3000, &ignored);
    // It was running: whether it ends in time says only whether the swap may go on.
    outcome.program =
        ::WaitForSingleObject(process.get(), static_cast<DWORD>(kProgramExitWait.count())) ==
                WAIT_OBJECT_0
            ? RunningProgram::Exited
            : RunningProgram::StillRunning;
    return outcome;
}

void LaunchApp(const std::wstring& appPath) {
    if (IsProcessElevated()) {
        // Through the shell, so the program does not run as a child of an elevated updater.
        std::wstring quoted = L"\"" + appPath + L"\"";
        auto result = reinterpret_cast<INT_PTR>(::ShellExecuteW(
            nullptr, L"open", L"explorer.exe", quoted.c_str(), nullptr, SW_SHOWNORMAL));
        if (result > 32) {
            Log::Write(L"program started through the shell");
            return;
        }
    }
    std::wstring folder = DirectoryOf(appPath);
    auto result = reinterpret_cast<INT_PTR>(
        ::ShellExecuteW(nullptr, L"open", appPath.c_str(), nullptr, folder.c_str(), SW_SHOWNORMAL));
    Log::Write(result > 32 ? L"program started"
                           : L"program not started: ShellExecute gave " +
                                 std::to_wstring(static_cast<long long>(result)));
}

}  // namespace tpt

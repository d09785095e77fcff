#include "updater/UpdaterApp.h"

#include <thread>

#include "common/Log.h"
#include "common/Paint.h"
#include "common/ProgramNames.h"
#include "common/ReleaseVersion.h"
#include "common/Settings.h"
#include "common/Version.h"
#include "updater/CommandLine.h"
#include "updater/ProcessToken.h"
#include "updater/FolderTrust.h"
#include "updater/UpdateWorker.h"
#include "updater/UpdaterState.h"
#include "updater/UpdaterWindow.h"

namespace tpt {

namespace {
// How long the end of the process waits for a download to remove its partial
// file or for a replacement under way to finish.
constexpr std::chrono::milliseconds kWindDownLimit{15000};

int RunUpdaterWith(HINSTANCE instance, const UpdaterBuild& build, const UpdaterArguments& args) {
    if (args.assumeYes)
        Shared().assumeYes = true;

    GdiplusSession gdiplus;
    if (!gdiplus.ok()) {
        ::MessageBoxW(nullptr, L"GDI+ 初始化失败", L"Tamber PPT tool", MB_ICONERROR);
        return 1;
    }
    Settings settings;
    LoadSettings(settings);
    SetThemeColor(settings.themeColor);

    if (!RegisterUpdaterClass(instance))
        return 1;
    UpdaterWindow record;
    HWND window = CreateUpdaterWindow(instance, &record);
    if (!window)
        return 1;
    ::ShowWindow(window, SW_SHOW);
    ::SetForegroundWindow(window);

    UpdaterOptions options;
    options.baseUrl = args.baseUrl;
    options.appPath = args.appPath;
    options.publicKey = build.publicKey;
    if (build.isElevated)
        options.isElevated = build.isElevated;
    if (build.makeLink)
        options.makeLink = build.makeLink;
    // Elevated, the updater touches nothing but the program beside it, and only
    // in a folder that none but administrators can change; otherwise the worker
    // does not start, not even to clean up.
    std::wstring refusal;
    if (options.isElevated()) {
        std::wstring note;
        if (!IsProgramBesideUpdater(args.appPath, JoinPath(ProgramFolder(), kProgramFileName))) {
            refusal = kForeignAppRefusedText;
        } else if (!CheckElevatedTargets(
                       args.appPath, build.readSecurity ? build.readSecurity : &ReadFileSecurity,
                       ReadTokenElevation(::GetCurrentProcess()), refusal, note)) {
            Log::Write(L"refused as administrator: " + note);
        }
    }
    std::thread worker;
    if (!refusal.empty())
        SetStatus(window, UpdatePhase::Failed, refusal);
    else
        worker = std::thread(UpdateWorker, window, options);

    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    if (worker.joinable())
        worker.detach();
    WaitUntilIdle(kWindDownLimit);
    return 0;
}

}  // namespace

int RunUpdater(HINSTANCE instance, const UpdaterBuild& build) {
    UpdaterArguments args;
    args.baseUrl = build.baseUrl;
    args.appPath = JoinPath(ProgramFolder(), kProgramFileName);
    ApplyCommandLine(::GetCommandLineW(), args);
    // Elevated, the log folder still belongs to the user: written guarded.
    const bool elevated = build.isElevated ? build.isElevated() : IsProcessElevated();
    Log::Open(kUpdaterLogName, elevated ? LogMode::Guarded : LogMode::Plain);
    Log::Write(std::wstring(L"start: version ") + ReleaseVersionText() + L", process " +
               std::to_wstring(::GetCurrentProcessId()) +
               (IsProcessElevated() ? L", elevated" : L", not elevated") +
               (args.assumeYes ? L", --yes" : L"") + L", site " + args.baseUrl + L", program " +
               args.appPath);
    const int exitCode = RunUpdaterWith(instance, build, args);
    Log::Write(L"exit: code " + std::to_wstring(exitCode));
    Log::Flush(kLogExitWaitMs);
    return exitCode;
}

}  // namespace tpt

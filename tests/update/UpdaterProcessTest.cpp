// The test build of Update.exe (UpdateTest.exe: the build's test key, the
// same code as Update.exe) run as its own process against the loopback site.

#include <gtest/gtest.h>

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>

#include "StatusPicture.h"
#include "UpdateTestSupport.h"
#include "common/HttpFetch.h"
#include "common/Settings.h"
#include "common/WinHandles.h"
#include "updater/CommandLine.h"
#include "updater/UpdateSteps.h"
#include "updater/UpdateWorker.h"
#include "updater/UpdaterLayout.h"
#include "updater/UpdaterWindow.h"

namespace tpt {
namespace {

using namespace test;
using namespace std::chrono_literals;
using Names = std::set<std::wstring>;
using Clock = std::chrono::steady_clock;

// A running main program that, like the real one, ends a while after its
// control window is gone: only when the test lets it.
class SlowProgram {
  public:
    explicit SlowProgram(const std::wstring& name)
        : eventName_(L"tpt-update-test-exit-" + name + L"-" +
                     std::to_wstring(::GetCurrentProcessId())),
          exitEvent_(::CreateEventW(nullptr, TRUE, FALSE, eventName_.c_str())),
          process_(UnixToWindows(TPT_FAKE_APP_EXE), L"--exit-on-event " + eventName_) {
        if (process_.started()) {
            WaitUntil([&] {
                control_ = process_.FindWindowOfClass(kControlWindowClass);
                return control_ != nullptr;
            });
        }
    }
    ~SlowProgram() { LetEnd(); }
    SlowProgram(const SlowProgram&) = delete;
    SlowProgram& operator=(const SlowProgram&) = delete;
    bool started() const { return exitEvent_ && control_ != nullptr; }
    // Its control window is gone: the updater asked it to close.
    bool closeRequested() const { return !::IsWindow(control_); }
    void LetEnd() {
        if (exitEvent_)
            ::SetEvent(exitEvent_.get());
    }
    bool WaitExit(std::chrono::milliseconds limit) { return process_.WaitExit(limit); }

  private:
    std::wstring eventName_;
    UniqueHandle exitEvent_;
    ChildProcess process_;
    HWND control_ = nullptr;
};

class UpdaterProcessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::wstring name = Widen(::testing::UnitTest::GetInstance()->current_test_info()->name());
        folder = std::make_unique<TempFolder>(L"proc-" + name);
        site = std::make_unique<Site>(L"proc-" + name);
        appPath = *folder / kProgramFileName;
        oldPath = appPath + L".old";
        newPath = appPath + L".new";
        oldProgram = FakeProgram("old-1.0.0");
        WriteBytes(appPath, oldProgram);
        WriteText(*folder / L"v.txt", "1.0.0");
        // The updaters started here draw with the default theme colour, as
        // the pictures they are compared with.
        appData = std::make_unique<TempFolder>(L"proc-appdata-" + name);
        appDataEnv = std::make_unique<ScopedEnv>(L"APPDATA", appData->path());
        // Off the updater window, so no button of it is lit.
        ::SetCursorPos(4, 4);
    }
    void TearDown() override { CloseFakePrograms(); }

    // The status as this folder and a site offering 2.0.0 show it.
    static UpdateStatus Status(UpdatePhase phase, const std::wstring& message) {
        return UpdaterStatus(phase, message, L"1.0.0", L"2.0.0");
    }
    // Requests of this test's site for its v.txt so far.
    size_t VersionChecks() const {
        size_t n = 0;
        for (const auto& line : site->RequestLog()) {
            if (line.find("/v.txt") != std::string::npos)
                ++n;
        }
        return n;
    }
    // A run that finds nothing newer on the site: it only puts the folder
    // right, which it does before it asks the site. Returns once it asked.
    // The site's v.txt has no check lines: a version that is not newer needs
    // none, and the updater says it is up to date.
    void RunOnceMore(const std::string& offered) {
        site->PutVersionText(offered);
        const std::wstring installed = Widen(ReadText(*folder / L"v.txt"));
        size_t before = VersionChecks();
        auto next = StartUpdater(false);
        HWND window = WindowOf(*next);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return VersionChecks() > before; }))
            << "the next run did not ask the site";
        EXPECT_TRUE(
            WaitForStatusPicture(window,
                                 UpdaterStatus(UpdatePhase::UpToDate, L"已经是最新版本，不用更新",
                                               installed, Widen(offered)),
                                 L"updater-process-next-run", 30s));
        ::PostMessageW(window, WM_CLOSE, 0, 0);
        ASSERT_TRUE(next->WaitExit(20s));
    }

    void Publish(size_t size) {
        newProgram = FakeProgram("new-2.0.0", size);
        site->PutProgram(newProgram);
        ASSERT_EQ(site->Publish("2.0.0").rfind("2.0.0\n", 0), 0u);
    }
    std::unique_ptr<ChildProcess> StartUpdater(bool yes, const std::wstring& exe = L"") {
        std::wstring args =
            L"--url " + QuoteArgument(site->BaseUrl(true)) + L" --app " + QuoteArgument(appPath);
        if (yes)
            args += L" --yes";
        auto child = std::make_unique<ChildProcess>(
            exe.empty() ? UnixToWindows(TPT_UPDATE_TEST_EXE) : exe, args);
        EXPECT_TRUE(child->started());
        return child;
    }
    // An updater run with --yes while `slow` runs, up to the moment it has asked
    // `slow` to close.
    void StartUpdaterBeside(SlowProgram& slow, std::unique_ptr<ChildProcess>& updater,
                            HWND& window) {
        ASSERT_TRUE(slow.started());
        updater = StartUpdater(true);
        window = WindowOf(*updater);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return slow.closeRequested(); }, 60s))
            << "the running program was not asked to close";
    }
    HWND WindowOf(const ChildProcess& child) {
        HWND w = nullptr;
        WaitUntil([&] { return (w = child.FindWindowOfClass(kUpdaterWindowClass)) != nullptr; });
        return w;
    }
    void ExpectUntouched() const {
        EXPECT_EQ(FilesIn(folder->path()), (Names{L"TamberPptTool.exe", L"v.txt"}));
        EXPECT_TRUE(ReadBytes(appPath) == oldProgram);
        EXPECT_EQ(ReadText(*folder / L"v.txt"), "1.0.0");
    }
    // An updater run as elevated, given --app of a program elsewhere: it says it
    // refuses, and closes when asked.
    void RunRefusedAsElevated() {
        auto updater = StartUpdater(true);
        HWND window = WindowOf(*updater);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(WaitForStatusPicture(
            window, UpdaterStatus(UpdatePhase::Failed, kForeignAppRefusedText, L"", L""),
            L"updater-process-foreign-app-refused", 30s));
        ::PostMessageW(window, WM_CLOSE, 0, 0);
        EXPECT_TRUE(updater->WaitExit(20s));
    }
    static uint64_t SizeOf(const std::wstring& path) {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
            return 0;
        return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }
    // Lines of the updaters' log in this test's APPDATA, without their time stamps.
    std::vector<std::string> UpdateLog() const {
        std::string text = ReadText(*appData / L"TamberPptTool\\update-log.txt");
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
            lines.push_back(
                text.substr(start, end - start).substr(std::min<size_t>(24, end - start)));
        return lines;
    }
    // Whether the lines hold each part in this order (other lines between).
    bool LogHasInOrder(const std::vector<std::string>& parts) const {
        const std::vector<std::string> lines = UpdateLog();
        size_t next = 0;
        for (const std::string& line : lines) {
            if (next < parts.size() && line.find(parts[next]) != std::string::npos)
                ++next;
        }
        return next == parts.size();
    }
    std::string LogText() const {
        std::string all;
        for (const std::string& line : UpdateLog())
            all += line + "\n";
        return all;
    }
    static DWORD ExitCode(const ChildProcess& child) {
        DWORD code = 259;
        ::GetExitCodeProcess(child.handle(), &code);
        return code;
    }

    std::unique_ptr<TempFolder> folder;
    std::unique_ptr<Site> site;
    std::unique_ptr<TempFolder> appData;
    std::unique_ptr<ScopedEnv> appDataEnv;
    std::wstring appPath, oldPath, newPath;
    std::vector<uint8_t> oldProgram, newProgram;
};

TEST_F(UpdaterProcessTest, YesRunsThroughOverHttpsAndStaysOpen) {
    Publish(0);
    auto updater = StartUpdater(true);
    HWND window = WindowOf(*updater);
    ASSERT_NE(window, nullptr);
    wchar_t title[64] = {};
    ::GetWindowTextW(window, title, 64);
    EXPECT_STREQ(title, L"更新 Tamber PPT tool");
    RECT r{};
    ::GetWindowRect(window, &r);
    EXPECT_EQ(r.right - r.left, kUpdaterWidth);
    EXPECT_EQ(r.bottom - r.top, kUpdaterHeight);
    EXPECT_TRUE(WaitUntil([&] { return ReadText(*folder / L"v.txt") == "2.0.0"; }));
    EXPECT_EQ(FilesIn(folder->path()), (Names{L"TamberPptTool.exe", L"v.txt"}));
    EXPECT_TRUE(ReadBytes(appPath) == newProgram);
    // The window keeps the final status until the user closes it.
    EXPECT_FALSE(updater->WaitExit(std::chrono::milliseconds(300)));
    EXPECT_TRUE(::IsWindow(window));
    SavePng(CaptureWindow(window), ScreenshotPath(L"updater-process-finished"));
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(updater->WaitExit(std::chrono::seconds(20)));
    EXPECT_EQ(ExitCode(*updater), 0u);
    // The log a user can send: start, every step, the outcome, the exit.
    EXPECT_TRUE(LogHasInOrder({"start: version ", "status downloading: ", "step: download-begun",
                               "step: downloaded", "step: verified", "no running program closed",
                               "step: instance-closed", "step: new-placed", "step: old-removed",
                               "step: version-staged", "step: version-written",
                               "status finished: 更新完成（程序原本没在运行）", "exit: code 0"}))
        << LogText();
}

// Escape and the close box in the middle of a download: the process ends and
// the partial file goes with it.
TEST_F(UpdaterProcessTest, ClosingDuringADownloadLeavesNothingHalfWritten) {
    Publish(3 * 1024 * 1024);
    site->SetFault(L"TamberPptTool.exe", L"slow=30");
    std::wstring part = appPath + L".new.part";
    for (int how = 0; how < 2; ++how) {
        SCOPED_TRACE(how == 0 ? "Escape" : "close box");
        auto updater = StartUpdater(true);
        HWND window = WindowOf(*updater);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return SizeOf(part) > 100000; }))
            << "the download did not start";
        if (how == 0) {
            ::PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
        } else {
            // A real click through hit-testing.
            RECT r{};
            ::GetWindowRect(window, &r);
            ::SetForegroundWindow(window);
            ::SetCursorPos(r.left + 434, r.top + 25);
            INPUT input[2] = {};
            input[0].type = input[1].type = INPUT_MOUSE;
            input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
            input[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
            ::SendInput(2, input, sizeof(INPUT));
        }
        ASSERT_TRUE(updater->WaitExit(std::chrono::seconds(20)));
        EXPECT_EQ(ExitCode(*updater), 0u);
        ExpectUntouched();
    }
}

// A server that stops sending keeps the worker blocked; the process still
// ends, and the next start removes what was left.
TEST_F(UpdaterProcessTest, StalledDownloadIsCleanedUpAtTheNextStart) {
    Publish(1024 * 1024);
    site->SetFault(L"TamberPptTool.exe", L"stallbody=120000");
    std::wstring part = appPath + L".new.part";
    {
        auto updater = StartUpdater(true);
        HWND window = WindowOf(*updater);
        ASSERT_NE(window, nullptr);
        // Half the file arrives, then the server goes silent.
        ASSERT_TRUE(WaitUntil([&] { return SizeOf(part) >= newProgram.size() / 2; }));
        SavePng(CaptureWindow(window), ScreenshotPath(L"updater-process-stalled"));
        ::PostMessageW(window, WM_CLOSE, 0, 0);
        EXPECT_TRUE(WaitUntil([&] { return !::IsWindow(window); }, std::chrono::seconds(5)));
        ASSERT_TRUE(updater->WaitExit(std::chrono::seconds(40)));
        EXPECT_TRUE(ReadBytes(appPath) == oldProgram);
    }
    site->SetFault(L"TamberPptTool.exe", L"");
    site->Publish("1.0.0");
    auto next = StartUpdater(false);
    ASSERT_NE(WindowOf(*next), nullptr);
    EXPECT_TRUE(WaitUntil([&] { return !FileExists(part); }));
    ExpectUntouched();
}

// A 50 MB program streams to disk: the bar advances and the updater's memory
// stays small. Prints the peak working set.
TEST_F(UpdaterProcessTest, LargeProgramStreamsToDisk) {
    const size_t size = 50 * 1024 * 1024;
    Publish(size);
    site->SetFault(L"TamberPptTool.exe", L"slow=3");
    auto updater = StartUpdater(true);
    HWND window = WindowOf(*updater);
    ASSERT_NE(window, nullptr);
    uint32_t theme = kDefaultThemeColor & 0xFFFFFF;
    std::vector<int> widths;
    bool saved = false;
    ASSERT_TRUE(WaitUntil(
        [&] {
            Capture c = CaptureWindow(window);
            if (c.width == kUpdaterWidth) {
                int w = 0;
                for (int x = 34; x < 426; ++x) {
                    uint32_t p = c.At(x, 137);
                    int dr =
                        static_cast<int>((p >> 16) & 0xFF) - static_cast<int>((theme >> 16) & 0xFF);
                    int dg =
                        static_cast<int>((p >> 8) & 0xFF) - static_cast<int>((theme >> 8) & 0xFF);
                    if (std::abs(dr) < 20 && std::abs(dg) < 20)
                        ++w;
                }
                if (widths.empty() || widths.back() != w)
                    widths.push_back(w);
                if (!saved && w > 100 && w < 300)
                    saved = SavePng(c, ScreenshotPath(L"updater-process-downloading"));
            }
            return ReadText(*folder / L"v.txt") == "2.0.0";
        },
        std::chrono::seconds(240)));
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    ASSERT_TRUE(::GetProcessMemoryInfo(updater->handle(), &counters, sizeof(counters)));
    std::printf(
        "[ figures  ] updater peak working set %.1f MB, working set %.1f MB after a %.0f MB "
        "download\n",
        counters.PeakWorkingSetSize / 1048576.0, counters.WorkingSetSize / 1048576.0,
        size / 1048576.0);
    std::printf("[ figures  ] progress widths seen:");
    for (int w : widths)
        std::printf(" %d", w);
    std::printf("\n");
    // The bar grew through several partial widths before it filled.
    int partial = 0;
    for (size_t i = 0; i < widths.size(); ++i) {
        if (widths[i] > 2 && widths[i] < 390)
            ++partial;
    }
    EXPECT_GE(partial, 3);
    EXPECT_TRUE(ReadBytes(appPath) == newProgram);
    EXPECT_EQ(FilesIn(folder->path()), (Names{L"TamberPptTool.exe", L"v.txt"}));
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(updater->WaitExit(std::chrono::seconds(20)));
}

// The test build ends its own process at each named step, as a kill or a
// power cut would. Whatever that left is a folder whose program starts, byte
// for byte the old or the new one; the next start removes every leftover.
TEST_F(UpdaterProcessTest, KilledAtAnyStepTheNextRunLeavesTheOldOrTheNewProgram) {
    Publish(256 * 1024);
    const std::string signedRecord = ReadText(site->folder() + L"\\v.txt");
    for (UpdateStep step : kAllUpdateSteps) {
        const std::wstring name = UpdateStepName(step);
        SCOPED_TRACE(WideToUtf8(name));
        for (const auto& file : FilesIn(folder->path()))
            RemoveTree(*folder / file);
        WriteBytes(appPath, oldProgram);
        WriteText(*folder / L"v.txt", "1.0.0");
        site->PutVersionText(signedRecord);
        {
            ScopedEnv crash(L"TPT_UPDATER_CRASH_AT", name);
            auto updater = StartUpdater(true);
            ASSERT_TRUE(updater->WaitExit(60s)) << "the update did not reach the step";
            ASSERT_EQ(ExitCode(*updater), 86u) << "ended otherwise than at the step";
        }
        Names left = FilesIn(folder->path());
        std::printf("[ figures  ] killed at %s: left", WideToUtf8(name).c_str());
        for (const auto& file : left)
            std::printf(" %s", WideToUtf8(file).c_str());
        std::printf("\n");

        // Before anything runs again: the folder holds the old or the new
        // program, and it starts. Nothing else would mend it (nothing but the
        // program starts the updater, and the Run value names the program).
        ASSERT_TRUE(FileExists(appPath)) << "no program file after the kill";
        const std::vector<uint8_t> atKill = ReadBytes(appPath);
        EXPECT_TRUE(atKill == oldProgram || atKill == newProgram)
            << "the program is neither the old nor the new one (" << atKill.size() << " bytes)";
        {
            ChildProcess program(appPath, L"");
            ASSERT_TRUE(program.started()) << "the program file does not start";
            HWND control = nullptr;
            EXPECT_TRUE(WaitUntil([&] {
                return (control = program.FindWindowOfClass(kControlWindowClass)) != nullptr;
            })) << "the program started but shows no control window";
            if (control)
                ::PostMessageW(control, WM_CLOSE, 0, 0);
            EXPECT_TRUE(program.WaitExit(20s));
        }

        ASSERT_NO_FATAL_FAILURE(RunOnceMore("1.0.0"));
        EXPECT_EQ(FilesIn(folder->path()), (Names{kProgramFileName, L"v.txt"}));
        std::vector<uint8_t> program = ReadBytes(appPath);
        EXPECT_TRUE(program == oldProgram || program == newProgram)
            << "the program is neither the old nor the new one (" << program.size() << " bytes)";
    }
}

TEST_F(UpdaterProcessTest, FolderWithOnlyTheOldFileGetsItsProgramBack) {
    ASSERT_TRUE(::MoveFileW(appPath.c_str(), oldPath.c_str()));
    ::DeleteFileW((*folder / L"v.txt").c_str());
    ASSERT_EQ(FilesIn(folder->path()), Names{kProgramFileName + std::wstring(L".old")});
    ASSERT_NO_FATAL_FAILURE(RunOnceMore("0"));
    EXPECT_EQ(FilesIn(folder->path()), Names{kProgramFileName});
    EXPECT_TRUE(ReadBytes(appPath) == oldProgram);
    EXPECT_TRUE(LogHasInOrder({"start: ", "restored: the program was only in TamberPptTool.exe.old",
                               "status up to date: ", "exit: code 0"}))
        << LogText();
}

// Held open without sharing while the updater swaps, the program file is
// waited for and replaced once it is let go.
TEST_F(UpdaterProcessTest, LockedProgramIsReplacedOnceLetGo) {
    Publish(0);
    ChildProcess running(UnixToWindows(TPT_FAKE_APP_EXE), L"");
    ASSERT_TRUE(
        WaitUntil([&] { return running.FindWindowOfClass(kControlWindowClass) != nullptr; }));
    UniqueFile lock(
        ::CreateFileW(appPath.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(lock);
    auto updater = StartUpdater(true);
    HWND window = WindowOf(*updater);
    ASSERT_NE(window, nullptr);
    // The updater closes the running program right before the swap.
    ASSERT_TRUE(running.WaitExit(60s)) << "the running program was not closed";
    // Held a few seconds more; an updater that gives up deletes the new file.
    const auto hold = Clock::now() + 3s;
    WaitUntil([&] { return Clock::now() >= hold || !FileExists(newPath); }, 10s);
    bool gaveUp = !FileExists(newPath);
    lock.reset();
    EXPECT_FALSE(gaveUp) << "the updater gave up while the file was busy";
    EXPECT_TRUE(WaitUntil([&] { return ReadText(*folder / L"v.txt") == "2.0.0"; }));
    EXPECT_TRUE(ReadBytes(appPath) == newProgram);
    EXPECT_EQ(FilesIn(folder->path()), (Names{kProgramFileName, L"v.txt"}));
    WaitForStatusPicture(window, Status(UpdatePhase::Finished, L"更新完成，已重新启动"),
                         L"updater-process-locked-then-replaced", 30s);
    // The program that ran is started again: now the new one.
    EXPECT_TRUE(WaitUntil([] { return ::FindWindowW(kControlWindowClass, nullptr) != nullptr; }));
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(updater->WaitExit(20s));
}

// Elevated, the updater takes --app only as the program beside itself: any
// program of the user can start it with a path of its choosing. Wine reads
// every process as elevated; the test build takes its elevation from
// TPT_UPDATER_ELEVATED instead, so that both answers can be tried.
TEST_F(UpdaterProcessTest, ElevatedUpdaterRefusesAnAppPathElsewhere) {
    Publish(0);
    ScopedEnv elevated(L"TPT_UPDATER_ELEVATED", L"1");
    RunRefusedAsElevated();
    EXPECT_EQ(VersionChecks(), 0u) << "the site was asked";
    ExpectUntouched();
}

// Elevated and beside the program, the updater first makes sure that none but
// administrators can change the program's folder and file; otherwise it
// refuses before it changes anything, even the leftovers of an earlier run.
// Wine keeps no descriptors (every file reads as the user's): the test build
// takes them from TPT_UPDATER_FOLDER_SDDL and TPT_UPDATER_PROGRAM_SDDL, and
// without them reads Wine's own.
TEST_F(UpdaterProcessTest, ElevatedUpdaterWorksOnlyInAFolderOnlyAdministratorsCanChange) {
    Publish(0);
    ScopedEnv elevated(L"TPT_UPDATER_ELEVATED", L"1");
    const std::wstring updaterCopy = *folder / L"Update.exe";
    ASSERT_TRUE(
        ::CopyFileW(UnixToWindows(TPT_UPDATE_TEST_EXE).c_str(), updaterCopy.c_str(), FALSE));
    const std::wstring trustedInstaller =
        L"S-1-5-80-956008885-3418522649-1831038044-1851658464-2680557386";
    const std::wstring programFiles =
        L"O:" + trustedInstaller + L"D:PAI(A;OICI;FA;;;" + trustedInstaller +
        L")(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)(A;OICIIO;GA;;;CO)";
    const std::wstring usersModify =
        L"O:BAD:(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1301bf;;;BU)";
    const std::wstring userOwned = L"O:S-1-5-21-1-2-3-1001D:(A;;FA;;;SY)(A;;FA;;;BA)";
    const std::wstring why = L"，为安全起见不以管理员身份更新";
    const struct {
        const char* what;
        std::wstring folderSddl, programSddl;  // empty: Wine's own
        std::wstring refusal;                  // empty: it updates
    } cases[] = {
        {"Users may change the folder", usersModify, programFiles,
         L"程序文件夹不只是管理员可写" + why},
        {"a user owns the program", programFiles, userOwned, L"程序文件的所有者不是管理员" + why},
        {"Wine's own: the user owns everything", L"", L"", L"程序文件夹的所有者不是管理员" + why},
        {"as in Program Files", programFiles, programFiles, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HttpControl(L"/__reset");
        ::DeleteFileW((*appData / L"TamberPptTool\\update-log.txt").c_str());
        const std::wstring leftover = *folder / L"v.txt.tmp";
        WriteText(leftover, "half");
        ScopedEnv folderSddl(L"TPT_UPDATER_FOLDER_SDDL", c.folderSddl);
        ScopedEnv programSddl(L"TPT_UPDATER_PROGRAM_SDDL", c.programSddl);
        auto updater = StartUpdater(true, updaterCopy);
        HWND window = WindowOf(*updater);
        ASSERT_NE(window, nullptr);
        if (c.refusal.empty()) {
            EXPECT_TRUE(WaitForStatusPicture(
                window, Status(UpdatePhase::Finished, L"更新完成（程序原本没在运行）"),
                L"updater-process-elevated-trusted", 30s));
            EXPECT_TRUE(ReadBytes(appPath) == newProgram);
            EXPECT_EQ(ReadText(*folder / L"v.txt"), "2.0.0");
            EXPECT_EQ(FilesIn(folder->path()), (Names{kProgramFileName, L"Update.exe", L"v.txt"}));
        } else {
            EXPECT_TRUE(WaitForStatusPicture(
                window, UpdaterStatus(UpdatePhase::Failed, c.refusal, L"", L""),
                L"updater-process-elevated-refused", 30s));
            EXPECT_EQ(VersionChecks(), 0u) << "the site was asked";
            EXPECT_EQ(FilesIn(folder->path()),
                      (Names{kProgramFileName, L"Update.exe", L"v.txt", L"v.txt.tmp"}));
            EXPECT_TRUE(ReadBytes(appPath) == oldProgram);
            EXPECT_EQ(ReadText(*folder / L"v.txt"), "1.0.0");
        }
        ::PostMessageW(window, WM_CLOSE, 0, 0);
        ASSERT_TRUE(updater->WaitExit(20s));
        if (!c.refusal.empty()) {
            EXPECT_TRUE(LogHasInOrder({"start: version", "refused as administrator: ",
                                       "status failed: " + WideToUtf8(c.refusal), "exit: code 0"}))
                << LogText();
        }
    }
}

// Elevated, the log folder still belongs to the user, whose programs may make
// update-log.txt a hard link to any file: the elevated run writes nothing
// through it, while a plain file takes its lines as ever.
TEST_F(UpdaterProcessTest, ElevatedUpdaterWritesNoLogThroughAPlantedHardLink) {
    Publish(0);
    ScopedEnv elevated(L"TPT_UPDATER_ELEVATED", L"1");
    const std::wstring logFolder = *appData / L"TamberPptTool";
    ASSERT_TRUE(::CreateDirectoryW(logFolder.c_str(), nullptr));
    const std::wstring other = *appData / L"other.txt";
    WriteText(other, "not the log's\r\n");
    const std::wstring logPath = logFolder + L"\\update-log.txt";
    for (bool planted : {true, false}) {
        SCOPED_TRACE(planted ? "hard link" : "plain file");
        if (planted)
            ASSERT_TRUE(::CreateHardLinkW(logPath.c_str(), other.c_str(), nullptr));
        else
            ASSERT_TRUE(::DeleteFileW(logPath.c_str()));
        RunRefusedAsElevated();
        EXPECT_EQ(ReadText(other), "not the log's\r\n");
        EXPECT_EQ(LogHasInOrder({"start: version", "exit: code 0"}), !planted) << LogText();
    }
}

// The swap fails for good while the program ran: the old program is started
// again from its place and the status says the old version was kept.
TEST_F(UpdaterProcessTest, FailedReplacementStartsTheOldProgramAgain) {
    Publish(0);
    ChildProcess running(appPath, L"");
    ASSERT_TRUE(
        WaitUntil([&] { return running.FindWindowOfClass(kControlWindowClass) != nullptr; }));
    // Open without delete sharing: the file cannot be renamed.
    UniqueFile lock(::CreateFileW(appPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(lock);
    auto updater = StartUpdater(true);
    HWND window = WindowOf(*updater);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(running.WaitExit(60s)) << "the running program was not closed";
    DWORD again = 0;
    EXPECT_TRUE(WaitUntil(
        [&] {
            HWND control = ::FindWindowW(kControlWindowClass, nullptr);
            again = 0;
            if (control)
                ::GetWindowThreadProcessId(control, &again);
            return again != 0 && again != running.id();
        },
        60s))
        << "the old program was not started again";
    EXPECT_TRUE(WaitForStatusPicture(
        window,
        Status(UpdatePhase::Failed,
               L"替换失败：旧版本改名失败（错误码 32）（已保留旧版本并重新启动）"),
        L"updater-process-replacement-failed", 30s));
    EXPECT_TRUE(
        LogHasInOrder({"step: verified", "running program closed", "step: instance-closed",
                       "program started", "status failed: 替换失败：旧版本改名失败（错误码 32）"}))
        << LogText();
    lock.reset();
    EXPECT_EQ(FilesIn(folder->path()), (Names{kProgramFileName, L"v.txt"}));
    EXPECT_TRUE(ReadBytes(appPath) == oldProgram);
    EXPECT_EQ(ReadText(*folder / L"v.txt"), "1.0.0");
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(updater->WaitExit(20s));
}

// The user closes the window once the swap has begun, and the swap takes
// longer than any fixed wait (the program it asked to close takes its time to
// end, the new file is busy for a while after that): the process stays until
// the swap is done.
TEST_F(UpdaterProcessTest, ClosingTheWindowDuringALongSwapLetsItFinish) {
    Publish(0);
    SlowProgram slow(L"long-swap");
    std::unique_ptr<ChildProcess> updater;
    HWND window = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartUpdaterBeside(slow, updater, window));
    UniqueFile lock(::CreateFileW(newPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(lock) << "no new file when the program was asked to close";
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    const Clock::time_point closedAt = Clock::now();
    // The program ends 8 s after the close, then the new file stays busy 6 s more
    // (the swap waits up to 10 s for a busy file).
    auto ended = [&] { return ::WaitForSingleObject(updater->handle(), 0) == WAIT_OBJECT_0; };
    WaitUntil([&] { return Clock::now() >= closedAt + 8s || ended(); }, 30s);
    slow.LetEnd();
    ASSERT_TRUE(slow.WaitExit(20s));
    WaitUntil([&] { return Clock::now() >= closedAt + 14s || ended(); }, 30s);
    bool endedEarly = ended();
    lock.reset();
    EXPECT_FALSE(endedEarly) << "the process ended in the middle of the swap";
    ASSERT_TRUE(updater->WaitExit(60s)) << "the updater did not end after its window closed";
    EXPECT_EQ(ExitCode(*updater), 0u);
    EXPECT_TRUE(ReadBytes(appPath) == newProgram);
    EXPECT_EQ(ReadText(*folder / L"v.txt"), "2.0.0");
    EXPECT_EQ(FilesIn(folder->path()), (Names{kProgramFileName, L"v.txt"}));
}

// The new file cannot take the program's place and the program cannot get
// its name back either: both files stay, the status names the ".old" file,
// and the next start puts the program back.
TEST_F(UpdaterProcessTest, FailedRollbackKeepsBothFilesAndTheNextStartRestores) {
    Publish(0);
    // Only the renames of a drive without hard links leave the program in ".old"
    // alone: with a link the program never leaves its place.
    ScopedEnv noLinks(L"TPT_UPDATER_NO_HARD_LINKS", L"1");
    SlowProgram slow(L"rollback");
    std::unique_ptr<ChildProcess> updater;
    HWND window = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartUpdaterBeside(slow, updater, window));
    UniqueFile newLock, oldLock;
    newLock.reset(::CreateFileW(newPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(newLock) << "no new file when the program was asked to close";
    slow.LetEnd();
    // The program goes aside once the program has ended.
    ASSERT_TRUE(WaitUntil(
        [&] {
            if (!oldLock) {
                oldLock.reset(::CreateFileW(oldPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                            OPEN_EXISTING, 0, nullptr));
            }
            return static_cast<bool>(oldLock);
        },
        30s))
        << "the program was not moved aside";
    EXPECT_TRUE(WaitForStatusPicture(
        window,
        Status(UpdatePhase::Failed,
               L"替换失败：旧版本没能改回原名，程序现在是 TamberPptTool.exe.old"
               L"（新版本落位失败，错误码 32）"),
        L"updater-process-rollback-failed", 60s));
    newLock.reset();
    oldLock.reset();
    EXPECT_EQ(FilesIn(folder->path()), (Names{kProgramFileName + std::wstring(L".old"),
                                              kProgramFileName + std::wstring(L".new"), L"v.txt"}));
    EXPECT_TRUE(ReadBytes(oldPath) == oldProgram);
    EXPECT_TRUE(ReadBytes(newPath) == newProgram);
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(updater->WaitExit(20s));

    ASSERT_NO_FATAL_FAILURE(RunOnceMore("1.0.0"));
    EXPECT_EQ(FilesIn(folder->path()), (Names{kProgramFileName, L"v.txt"}));
    EXPECT_TRUE(ReadBytes(appPath) == oldProgram);
}

// A program that does not end when asked is left running and untouched: the
// update stops with a status that says so, and nothing is started twice.
TEST_F(UpdaterProcessTest, ProgramThatDoesNotEndStopsTheUpdate) {
    Publish(0);
    SlowProgram slow(L"never");
    std::unique_ptr<ChildProcess> updater;
    HWND window = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartUpdaterBeside(slow, updater, window));
    EXPECT_TRUE(WaitForStatusPicture(window, Status(UpdatePhase::Working, kWaitingForExitText),
                                     L"updater-process-waiting-for-exit", 15s));
    EXPECT_TRUE(WaitForStatusPicture(window, Status(UpdatePhase::Failed, kStillRunningText),
                                     L"updater-process-program-still-running",
                                     kProgramExitWait + 30s));
    EXPECT_FALSE(slow.WaitExit(0ms)) << "the program was ended";
    ExpectUntouched();
    EXPECT_TRUE(LogHasInOrder({"step: verified", "running program did not end within 20 s",
                               "step: instance-closed", "status failed: "}))
        << LogText();
    const std::vector<std::string> lines = UpdateLog();
    EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("program started") != std::string::npos;
    })) << LogText();
    slow.LetEnd();
    EXPECT_TRUE(slow.WaitExit(20s));
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(updater->WaitExit(20s));
}

// The v.txt announces the program's size: a site that sends far more is cut
// off near that size, and one that announces more is refused before any
// file is made.
TEST_F(UpdaterProcessTest, ProgramFarLongerThanAnnouncedIsCutOff) {
    const uint64_t pad = 64ull * 1024 * 1024;
    Publish(1024 * 1024);
    const uint64_t announced = newProgram.size();
    const uint64_t whole = announced + pad;
    const struct {
        const wchar_t* mode;
        std::wstring message;
        uint64_t mostSent;
    } cases[] = {
        {L"nolength,pad=67108864",
         L"下载失败：下载内容过大（超过上限 " + std::to_wstring(announced) + L" 字节，已停止）",
         announced + 16 * 1024 * 1024},
        {L"pad=67108864",
         L"下载失败：下载内容过大（服务器报 " + std::to_wstring(whole) + L" 字节，上限 " +
             std::to_wstring(announced) + L" 字节）",
         16 * 1024 * 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.mode));
        HttpControl(L"/__reset");
        site->SetFault(kProgramFileName, c.mode);
        auto updater = StartUpdater(true);
        HWND window = WindowOf(*updater);
        ASSERT_NE(window, nullptr);
        std::vector<uint64_t> sent;
        ASSERT_TRUE(WaitUntil(
            [&] {
                sent = SentBytes("TamberPptTool.exe");
                return !sent.empty();
            },
            120s))
            << "the download did not end";
        std::printf("[ figures  ] %s: the site sent %.1f MB of %.1f MB (%.1f MB announced)\n",
                    WideToUtf8(c.mode).c_str(), sent.back() / 1048576.0, whole / 1048576.0,
                    announced / 1048576.0);
        EXPECT_LE(sent.back(), c.mostSent);
        EXPECT_TRUE(WaitForStatusPicture(window, Status(UpdatePhase::Failed, c.message),
                                         L"updater-process-too-long", 30s));
        EXPECT_FALSE(FileExists(newPath + L".part"));
        ExpectUntouched();
        ::PostMessageW(window, WM_CLOSE, 0, 0);
        ASSERT_TRUE(updater->WaitExit(20s));
    }
}

}  // namespace
}  // namespace tpt

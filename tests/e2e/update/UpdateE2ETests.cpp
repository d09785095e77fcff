// The whole update as a user meets it: the tool, built for the loopback update
// site, runs from an install folder with Update.exe and a v.txt of 1.0.0; its
// start-up check finds 9.0.0 on the site and starts the updater, which asks;
// the test answers with a real click and then looks at the folder, the
// processes and the updater window.
//
// The served "new" program is the same loopback build with a marker appended,
// so the bytes in the folder tell whether the swap happened. The updater's
// status line exists only as pixels: it is compared with the window drawn in
// this process by the updater's own painting code for the expected status.

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <thread>

#include "ProcessJob.h"
#include "TestCaTrust.h"
#include "ToolHarness.h"
#include "UpdaterPicture.h"
#include "common/HttpFetch.h"
#include "common/Paint.h"
#include "updater/UpdaterLayout.h"
#include "updater/UpdaterWindow.h"
#include "support/FakeShow.h"
#include "support/Screenshot.h"
#include "support/TestPaths.h"
#include "support/TestWindows.h"
#include "support/Wait.h"

namespace tpt::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Names = std::set<std::wstring>;

const wchar_t kInstalled[] = L"1.0.0";
const wchar_t kOffered[] = L"9.0.0";
const char kNewMarker[] = "\r\nTPT-E2E served program 9.0.0\r\n";

const wchar_t kAskingText[] = L"发现新版本，要更新吗？";
const wchar_t kUpdatedText[] = L"更新完成，已重新启动";
const wchar_t kSkippedText[] = L"已跳过更新，打开原来的程序";
const wchar_t kTamperedText[] = L"下载到的文件校验不通过，已放弃（文件损坏或被改过）";

// A capture counts as the expected picture when at most this many pixels
// differ noticeably (the drawing code is the same; this absorbs stray edge
// pixels of the compositor, not a different text).
constexpr size_t kLookSlack = 40;

std::wstring EnvVar(const wchar_t* name) {
    wchar_t buffer[1024] = {};
    DWORD n = ::GetEnvironmentVariableW(name, buffer, 1024);
    return n > 0 && n < 1024 ? std::wstring(buffer, n) : std::wstring();
}

bool WriteAll(const std::wstring& path, const std::string& bytes) {
    UniqueFile file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    return file &&
           ::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                       nullptr) &&
           written == bytes.size();
}

Names FilesIn(const std::wstring& folder) {
    Names names;
    WIN32_FIND_DATAW data{};
    HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        std::wstring name = data.cFileName;
        if (name != L"." && name != L"..")
            names.insert(name);
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    return names;
}

std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find_first_of("\r\n"));
}

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Top-level windows of a class in every process, hidden ones included.
size_t CountWindows(const wchar_t* className) {
    struct Count {
        const wchar_t* className;
        size_t found = 0;
    } count{className};
    ::EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* c = reinterpret_cast<Count*>(data);
            if (WindowClass(window) == c->className)
                ++c->found;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count.found;
}

// Off every window the test uses, so no button of the updater is lit.
void ParkMouse() {
    MoveMouseTo(4, 4);
}

class UpdateE2E : public testing::Test {
  protected:
    void SetUp() override {
        DeleteRunValue();
        ParkMouse();
        ASSERT_TRUE(job.ok()) << "no job object";
        ASSERT_EQ(FindTopLevelWindow(kControlClass, 0, false), nullptr)
            << "another TamberPptTool is resident";
        ASSERT_EQ(FindTopLevelWindow(kUpdaterWindowClass, 0, false), nullptr)
            << "another updater window is open";
        siteRoot = EnvVar(L"TPT_E2E_SITE_ROOT");
        ASSERT_FALSE(siteRoot.empty()) << "run through run_update_e2e.py";

        install = MakeScratchFolder(L"tpt-e2e-install");
        appData = FreshAppData(L"tpt-e2e-update-appdata");
        ASSERT_FALSE(install.empty());
        ASSERT_FALSE(appData.empty());
        appPath = install + L"\\TamberPptTool.exe";
        updaterPath = install + L"\\Update.exe";
        oldProgram = ReadFileText(WindowsPath(TPT_LOOPBACK_TOOL_EXE));
        ASSERT_GT(oldProgram.size(), 4096u);
        ASSERT_EQ(oldProgram.substr(0, 2), "MZ");
        ASSERT_TRUE(WriteAll(appPath, oldProgram));
        ASSERT_TRUE(
            ::CopyFileW(WindowsPath(TPT_LOOPBACK_UPDATER_EXE).c_str(), updaterPath.c_str(), FALSE));
        ASSERT_TRUE(WriteAll(install + L"\\v.txt", Narrow(kInstalled)));
        newProgram = oldProgram + kNewMarker;
    }

    void TearDown() override {
        EndEverything(false);
        SiteControl(L"/__reset");
        for (const auto& file :
             {L"v.txt", L"TamberPptTool.exe", L"stage\\v.txt", L"stage\\TamberPptTool.exe"}) {
            ::DeleteFileW((siteRoot + L"\\" + file).c_str());
        }
        ::RemoveDirectoryW((siteRoot + L"\\stage").c_str());
        // The folder can be removed once the programs that ran from it are gone.
        if (!install.empty()) {
            WaitUntil(
                [&] {
                    RemoveFolder(install);
                    return ::GetFileAttributesW(install.c_str()) == INVALID_FILE_ATTRIBUTES;
                },
                10s);
            EXPECT_EQ(::GetFileAttributesW(install.c_str()), INVALID_FILE_ATTRIBUTES)
                << "install folder left behind";
        }
        if (!appData.empty())
            RemoveFolder(appData);
        DeleteRunValue();
    }

    // Publishes program as the offered version: v.txt signed over its digest
    // and size, then the program file itself, changed in one byte when
    // tampered (same size, still an executable, different digest).
    void PublishOnSite(const std::string& program, bool tampered) {
        std::wstring stage = siteRoot + L"\\stage";
        ::CreateDirectoryW(stage.c_str(), nullptr);
        ASSERT_TRUE(WriteAll(stage + L"\\TamberPptTool.exe", program));
        std::wstring body;
        std::wstring error;
        std::wstring url = L"http://127.0.0.1:" + EnvVar(L"TPT_E2E_HTTP_PORT") +
                           L"/__publish?site=/stage&version=" + kOffered;
        ASSERT_TRUE(HttpGetText(url, body, error, 30000)) << Narrow(error);
        ASSERT_EQ(body.rfind(std::wstring(kOffered) + L"\n", 0), 0u) << Narrow(body);
        std::string served = program;
        if (tampered)
            served[served.size() / 2] = static_cast<char>(served[served.size() / 2] ^ 0x5A);
        ASSERT_TRUE(WriteAll(siteRoot + L"\\TamberPptTool.exe", served));
        ASSERT_TRUE(WriteAll(siteRoot + L"\\v.txt", Narrow(body)));
    }

    // A control request to the site (fault rules, its request log).
    std::string SiteControl(const std::wstring& pathAndQuery) {
        std::wstring body;
        std::wstring error;
        std::wstring url = L"http://127.0.0.1:" + EnvVar(L"TPT_E2E_HTTP_PORT") + pathAndQuery;
        EXPECT_TRUE(HttpGetText(url, body, error, 30000)) << Narrow(error);
        return Narrow(body);
    }

    // The installed tool, started as the user would, with its own APPDATA.
    void StartTool() {
        LaunchOptions options;
        options.environment[L"APPDATA"] = appData;
        options.workingDirectory = install;
        std::wstring error;
        oldTool = job.Launch(appPath, options, &error);
        ASSERT_NE(oldTool, 0u) << Narrow(error);
        oldControl = WaitForTopLevelWindow(kControlClass, oldTool, 20s, false);
        ASSERT_NE(oldControl, nullptr) << "the tool made no control window";
    }

    // The updater the tool started from the install folder, once it shows.
    void WaitForUpdater() {
        ASSERT_TRUE(WaitUntil(
            [&] {
                updater = FindTopLevelWindow(kUpdaterWindowClass, 0, true);
                if (!updater)
                    return false;
                ::GetWindowThreadProcessId(updater, &updaterId);
                return true;
            },
            60s))
            << "the tool's start-up check started no updater";
        const ProcessJob::Member* member = job.Find(updaterId);
        ASSERT_NE(member, nullptr)
            << "the updater window belongs to a program the tool did not start";
        EXPECT_EQ(_wcsicmp(member->image.c_str(), updaterPath.c_str()), 0) << Narrow(member->image);
        EXPECT_EQ(WindowTitle(updater), kUpdaterTitle);
        RECT r = WindowRectOf(updater);
        EXPECT_EQ(r.right - r.left, kUpdaterWidth);
        EXPECT_EQ(r.bottom - r.top, kUpdaterHeight);
    }

    // Waits until the real window shows `expected`, saves the capture as
    // update-e2e-<name>.png and makes sure the comparison tells `expected`
    // from `other`, a picture that differs only in what the check is about.
    void ExpectLook(const UpdateStatus& expected, const UpdateStatus& other, const wchar_t* name,
                    std::chrono::milliseconds timeout) {
        ScreenImage want = DrawUpdaterPicture(expected);
        ASSERT_FALSE(want.pixels.empty());
        ScreenImage seen;
        size_t differing = 0;
        bool matched = WaitUntil(
            [&] {
                seen = CaptureUpdater(updater);
                differing = DifferingPixels(seen, want);
                return differing <= kLookSlack;
            },
            timeout);
        std::wstring shot = std::wstring(L"update-e2e-") + name;
        SavePng(seen, ScreenshotPath(shot));
        if (!matched)
            SavePng(want, ScreenshotPath(shot + L"-expected"));
        ASSERT_TRUE(matched) << "the updater window does not show " << Narrow(expected.message)
                             << " (" << differing << " pixels differ; see " << Narrow(shot)
                             << ".png and " << Narrow(shot) << "-expected.png)";
        size_t apart = DifferingPixels(seen, DrawUpdaterPicture(other));
        EXPECT_GT(apart, 5 * kLookSlack)
            << "the picture comparison cannot tell " << Narrow(expected.message) << " from "
            << Narrow(other.message);
        std::printf("[ figures  ] %s: %zu pixels off the drawn picture, %zu off the other one\n",
                    Narrow(shot).c_str(), differing, apart);
    }

    UpdateStatus Status(UpdatePhase phase, const wchar_t* message) const {
        return UpdaterStatus(phase, message, kInstalled, kOffered);
    }

    void WaitUntilAsking() {
        ExpectLook(Status(UpdatePhase::Asking, kAskingText),
                   Status(UpdatePhase::Checking, L"正在检查更新…"), L"asking", 60s);
    }

    // A real click on a button of the updater, given in client pixels.
    void ClickButton(const RECT& button) {
        POINT p{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
        ::ClientToScreen(updater, &p);
        ::SetForegroundWindow(updater);
        ClickAt(p.x, p.y);
        ParkMouse();
    }

    void ExpectFolderUnchanged() {
        EXPECT_EQ(FilesIn(install), (Names{L"TamberPptTool.exe", L"Update.exe", L"v.txt"}));
        EXPECT_TRUE(ReadFileText(appPath) == oldProgram) << "the installed program was changed";
        EXPECT_EQ(ReadFileText(install + L"\\v.txt"), Narrow(kInstalled));
    }

    void ExpectOldToolStillResident() {
        EXPECT_TRUE(job.Running(oldTool)) << "the old program did not keep running";
        EXPECT_TRUE(::IsWindow(oldControl));
        EXPECT_EQ(CountWindows(kControlClass), 1u) << "more than one resident copy";
    }

    // Every program of the tree ended the way a user would end it: the
    // updater's window and the tool's control window get WM_CLOSE. With
    // strict, the exit codes and the need to force anything are failures.
    void EndEverything(bool strict) {
        std::vector<DWORD> running;
        for (const auto& member : job.Members()) {
            if (!member.ended)
                running.push_back(member.id);
        }
        for (DWORD id : running) {
            for (HWND w : WindowsOf(id, kUpdaterWindowClass, false))
                ::PostMessageW(w, WM_CLOSE, 0, 0);
            for (HWND w : WindowsOf(id, kControlClass, false)) {
                DWORD_PTR ignored = 0;
                ::SendMessageTimeoutW(w, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, 3000, &ignored);
            }
        }
        bool allEnded = WaitUntil(
            [&] {
                for (DWORD id : running) {
                    if (job.Running(id))
                        return false;
                }
                return true;
            },
            20s);
        if (strict) {
            EXPECT_TRUE(allEnded) << "a program did not end after WM_CLOSE";
            for (DWORD id : running) {
                auto code = job.ExitCode(id);
                EXPECT_TRUE(code && *code == 0)
                    << Narrow(job.Find(id)->image) << " ended with " << (code ? *code : 259);
            }
        }
        for (const auto& forced : job.TerminateRemaining())
            ADD_FAILURE() << "had to terminate " << Narrow(forced);
    }

    ProcessJob job;
    std::wstring siteRoot;
    std::wstring install;
    std::wstring appData;
    std::wstring appPath;
    std::wstring updaterPath;
    std::string oldProgram;
    std::string newProgram;
    DWORD oldTool = 0;
    HWND oldControl = nullptr;
    HWND updater = nullptr;
    DWORD updaterId = 0;
};

TEST_F(UpdateE2E, UpdateReplacesTheRunningProgramAndStartsTheNewOne) {
    auto start = Clock::now();
    ASSERT_NO_FATAL_FAILURE(PublishOnSite(newProgram, false));
    ASSERT_NO_FATAL_FAILURE(StartTool());
    ASSERT_NO_FATAL_FAILURE(WaitForUpdater());
    ASSERT_NO_FATAL_FAILURE(WaitUntilAsking());
    ExpectFolderUnchanged();  // nothing happens before the user agrees
    double asked = SecondsSince(start);

    auto clicked = Clock::now();
    ClickButton(kPrimaryButtonRect);
    // The updater closes the running program through its control window.
    ASSERT_TRUE(WaitUntil([&] { return !job.Running(oldTool); }, 90s))
        << "the old program was not closed";
    EXPECT_EQ(job.ExitCode(oldTool), 0u);
    ASSERT_NO_FATAL_FAILURE(ExpectLook(
        Status(UpdatePhase::Finished, kUpdatedText),
        Status(UpdatePhase::Finished, L"更新完成（程序原本没在运行）"), L"finished", 60s));
    double updated = SecondsSince(clicked);

    // A new resident copy from the install folder, with its control window.
    HWND newControl = nullptr;
    DWORD newTool = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            newControl = FindTopLevelWindow(kControlClass, 0, false);
            newTool = 0;
            if (newControl)
                ::GetWindowThreadProcessId(newControl, &newTool);
            return newTool != 0 && newTool != oldTool;
        },
        30s))
        << "the new program is not running";
    const ProcessJob::Member* member = job.Find(newTool);
    ASSERT_NE(member, nullptr) << "the running program was not started by the updater";
    EXPECT_EQ(_wcsicmp(member->image.c_str(), appPath.c_str()), 0) << Narrow(member->image);
    EXPECT_TRUE(job.Running(newTool));

    EXPECT_EQ(FilesIn(install), (Names{L"TamberPptTool.exe", L"Update.exe", L"v.txt"}));
    EXPECT_TRUE(ReadFileText(appPath) == newProgram) << "the served program is not in place";
    EXPECT_EQ(FirstLine(ReadFileText(install + L"\\v.txt")), Narrow(kOffered));

    EndEverything(true);
    std::printf("[ figures  ] start to question %.1f s, click to restarted program %.1f s\n", asked,
                updated);
}

TEST_F(UpdateE2E, DecliningKeepsTheOldProgramAndLeavesOneResidentCopy) {
    ASSERT_NO_FATAL_FAILURE(PublishOnSite(newProgram, false));
    ASSERT_NO_FATAL_FAILURE(StartTool());
    ASSERT_NO_FATAL_FAILURE(WaitForUpdater());
    ASSERT_NO_FATAL_FAILURE(WaitUntilAsking());

    ClickButton(kSkipButtonRect);
    ASSERT_NO_FATAL_FAILURE(ExpectLook(Status(UpdatePhase::Finished, kSkippedText),
                                       Status(UpdatePhase::Finished, kUpdatedText), L"skipped",
                                       30s));

    // The updater opened the program again; that second start found the
    // resident one through the single-instance mutex and ended at once.
    DWORD second = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            bool ended = false;
            for (const auto* m : job.WithImage(appPath)) {
                if (m->id != oldTool) {
                    second = m->id;
                    ended = m->ended;
                }
            }
            return second != 0 && ended;
        },
        30s))
        << "the updater did not open the program again, or that copy kept running";
    EXPECT_EQ(job.ExitCode(second), 0u);
    size_t resident = 0;
    for (const auto* m : job.WithImage(appPath))
        resident += m->ended ? 0 : 1;
    EXPECT_EQ(resident, 1u);
    ExpectOldToolStillResident();
    ExpectFolderUnchanged();
    EndEverything(true);
}

TEST_F(UpdateE2E, TamperedProgramOnTheSiteIsRefused) {
    ASSERT_NO_FATAL_FAILURE(PublishOnSite(newProgram, true));
    ASSERT_NO_FATAL_FAILURE(StartTool());
    ASSERT_NO_FATAL_FAILURE(WaitForUpdater());
    ASSERT_NO_FATAL_FAILURE(WaitUntilAsking());

    ClickButton(kPrimaryButtonRect);
    ASSERT_NO_FATAL_FAILURE(ExpectLook(
        Status(UpdatePhase::Failed, kTamperedText),
        Status(UpdatePhase::Failed, L"下载到的不是可执行文件，已放弃（服务器上的文件对吗？）"),
        L"tampered", 90s));
    ExpectOldToolStillResident();
    ExpectFolderUnchanged();
    EndEverything(true);
}

// The start-up check finds the update while a slide show runs: no updater
// window over the show; it opens once the show has ended.
TEST_F(UpdateE2E, UpdateFoundDuringAShowWaitsForItsEnd) {
    ASSERT_NO_FATAL_FAILURE(PublishOnSite(newProgram, false));
    // The check's answer comes after the tool has taken the show up.
    SiteControl(L"/__fault?path=/v.txt&mode=stall%3D2500");
    std::wstring error;
    auto show = FakeShow::Start(FakeShowOptions{}, &error);
    ASSERT_TRUE(show) << Narrow(error);
    ASSERT_NO_FATAL_FAILURE(StartTool());
    ASSERT_TRUE(WaitUntil([&] { return !WindowsOf(oldTool, kBarClass, true).empty(); }, 20s))
        << "the tool did not take the show up";
    ASSERT_TRUE(WaitUntil(
        [&] { return SiteControl(L"/__log").find("GET /v.txt") != std::string::npos; }, 30s))
        << "the tool did not check for an update";
    // The answer leaves the site 2.5 s after the request: no updater in the
    // seconds after it while the show runs.
    bool opened =
        WaitUntil([&] { return FindTopLevelWindow(kUpdaterWindowClass, 0, false) != nullptr; }, 8s);
    EXPECT_FALSE(opened) << "the updater opened over the running show";
    EXPECT_TRUE(job.Running(oldTool));
    auto ended = Clock::now();
    ASSERT_TRUE(show->End());
    ASSERT_NO_FATAL_FAILURE(WaitForUpdater());
    std::printf("[ figures  ] show ended to updater shown %.1f s\n", SecondsSince(ended));
    ASSERT_NO_FATAL_FAILURE(WaitUntilAsking());
    ExpectFolderUnchanged();
    EndEverything(true);
}

// The program file cannot be renamed while the update runs: the updater gives
// up after waiting for it, keeps the old program and starts it again.
TEST_F(UpdateE2E, FailedSwapStartsTheOldToolAgain) {
    ASSERT_NO_FATAL_FAILURE(PublishOnSite(newProgram, false));
    ASSERT_NO_FATAL_FAILURE(StartTool());
    ASSERT_NO_FATAL_FAILURE(WaitForUpdater());
    ASSERT_NO_FATAL_FAILURE(WaitUntilAsking());
    // Open without delete sharing, as a virus scanner might hold it.
    UniqueFile lock(::CreateFileW(appPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(lock);
    ClickButton(kPrimaryButtonRect);
    ASSERT_TRUE(WaitUntil([&] { return !job.Running(oldTool); }, 90s))
        << "the old program was not closed";
    DWORD again = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            HWND control = FindTopLevelWindow(kControlClass, 0, false);
            again = 0;
            if (control)
                ::GetWindowThreadProcessId(control, &again);
            return again != 0 && again != oldTool;
        },
        60s))
        << "the old program was not started again";
    const ProcessJob::Member* member = job.Find(again);
    ASSERT_NE(member, nullptr) << "the running program was not started by the updater";
    EXPECT_EQ(_wcsicmp(member->image.c_str(), appPath.c_str()), 0) << Narrow(member->image);
    ASSERT_NO_FATAL_FAILURE(
        ExpectLook(Status(UpdatePhase::Failed,
                          L"替换失败：旧版本改名失败（错误码 32）（已保留旧版本并重新启动）"),
                   Status(UpdatePhase::Failed, L"替换失败：旧版本改名失败（错误码 32）"),
                   L"swap-failed", 60s));
    lock.reset();
    ExpectFolderUnchanged();
    EndEverything(true);
}

}  // namespace
}  // namespace tpt::test

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    tpt::GdiplusSession gdiplus;
    if (!gdiplus.ok()) {
        std::fprintf(stderr, "GDI+ did not start\n");
        return 1;
    }
    auto start = std::chrono::steady_clock::now();
    int result = 0;
    {
        tpt::test::TestCaTrust trust(tpt::test::EnvVar(L"TPT_TEST_CA_DER"));
        if (!trust.added()) {
            std::fprintf(stderr,
                         "the loopback site's CA could not be trusted (run through "
                         "run_update_e2e.py)\n");
            return 1;
        }
        result = RUN_ALL_TESTS();
        if (!trust.Remove()) {
            std::fprintf(stderr, "the test CA is still trusted by the prefix\n");
            result = 1;
        }
    }
    std::printf("[ figures  ] whole update end-to-end run %.1f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return result;
}

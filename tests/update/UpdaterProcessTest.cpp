// The test build of Update.exe (UpdateTest.exe: the build's test key, the
// same code as Update.exe) run as its own process against the loopback site.

#include <gtest/gtest.h>

#include <windows.h>
#include <psapi.h>

#include <cstdio>

#include "UpdateTestSupport.h"
#include "common/HttpFetch.h"
#include "common/Settings.h"
#include "updater/CommandLine.h"
#include "updater/UpdaterLayout.h"
#include "updater/UpdaterWindow.h"

namespace tpt {
namespace {

using namespace test;
using Names = std::set<std::wstring>;

class UpdaterProcessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::wstring name = Widen(::testing::UnitTest::GetInstance()->current_test_info()->name());
        folder = std::make_unique<TempFolder>(L"proc-" + name);
        site = std::make_unique<Site>(L"proc-" + name);
        appPath = *folder / L"TamberPptTool.exe";
        oldProgram = FakeProgram("old-1.0.0");
        WriteBytes(appPath, oldProgram);
        WriteText(*folder / L"v.txt", "1.0.0");
    }
    void TearDown() override { CloseFakePrograms(); }

    void Publish(size_t size) {
        newProgram = FakeProgram("new-2.0.0", size);
        site->PutProgram(newProgram);
        ASSERT_EQ(site->Publish("2.0.0").rfind("2.0.0\n", 0), 0u);
    }
    std::unique_ptr<ChildProcess> StartUpdater(bool yes) {
        std::wstring args =
            L"--url " + QuoteArgument(site->BaseUrl(true)) + L" --app " + QuoteArgument(appPath);
        if (yes)
            args += L" --yes";
        auto child = std::make_unique<ChildProcess>(UnixToWindows(TPT_UPDATE_TEST_EXE), args);
        EXPECT_TRUE(child->started());
        return child;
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
    static uint64_t SizeOf(const std::wstring& path) {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
            return 0;
        return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }
    static DWORD ExitCode(const ChildProcess& child) {
        DWORD code = 259;
        ::GetExitCodeProcess(child.handle(), &code);
        return code;
    }

    std::unique_ptr<TempFolder> folder;
    std::unique_ptr<Site> site;
    std::wstring appPath;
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

}  // namespace
}  // namespace tpt

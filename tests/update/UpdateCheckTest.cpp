// The main program's one-shot update check and the start of the updater.

#include <gtest/gtest.h>

#include "UpdateTestSupport.h"
#include "common/Version.h"
#include "common/WinHandles.h"
#include "tool/update/UpdateCheck.h"

namespace tpt {
namespace {

using namespace test;

class UpdateCheckTest : public ::testing::Test {
  protected:
    void SetUp() override {
        localVersion = JoinPath(ProgramFolder(), L"v.txt");
        ::DeleteFileW(localVersion.c_str());
        control.reset(::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                        nullptr, nullptr));
        ASSERT_TRUE(control);
    }
    void TearDown() override { ::DeleteFileW(localVersion.c_str()); }
    // Runs one check; true when it reported an update.
    bool Check(const std::wstring& baseUrl) {
        RunUpdateCheckAt(control.get(), baseUrl);
        MSG msg;
        return ::PeekMessageW(&msg, control.get(), WM_UPDATE_READY, WM_UPDATE_READY, PM_REMOVE) !=
               0;
    }

    std::wstring localVersion;
    UniqueWindow control;
};

TEST_F(UpdateCheckTest, ReportsOnlyANewerVersion) {
    Site site(L"check");
    const struct {
        const char* local;  // nullptr: no local v.txt
        const char* remote;
        bool update;
        const wchar_t* pending;
    } cases[] = {
        {"1.2", "1.2.0\n", false, nullptr},
        {"1.2", "1.1.9", false, nullptr},
        {"1.9", "1.10\nsha256 x\n", true, L"1.10"},
        {nullptr, "0.0.1", true, L"0.0.1"},
        {nullptr, "0", false, nullptr},
        {"1.0", "beta", false, nullptr},
        {"\xEF\xBB\xBF"
         "2.0\r\n",
         "V2.0.1", true, L"2.0.1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.remote);
        ::DeleteFileW(localVersion.c_str());
        if (c.local)
            WriteText(localVersion, c.local);
        site.PutVersionText(c.remote);
        EXPECT_EQ(Check(site.BaseUrl()), c.update);
        if (c.pending) {
            EXPECT_EQ(PendingUpdateText(), c.pending);
        }
    }
    // Over HTTPS as the product does.
    WriteText(localVersion, "1.0");
    site.PutVersionText("1.1");
    EXPECT_TRUE(Check(site.BaseUrl(true)));
    EXPECT_EQ(PendingUpdateText(), L"1.1");
}

TEST_F(UpdateCheckTest, FailuresAreSilent) {
    Site site(L"check-fail");
    site.PutVersionText("9.9");
    site.SetFault(L"v.txt", L"404");
    EXPECT_FALSE(Check(site.BaseUrl()));
    site.SetFault(L"v.txt", L"html");
    EXPECT_FALSE(Check(site.BaseUrl()));
    EXPECT_FALSE(Check(L"http://127.0.0.1:" + Env("TPT_CLOSED_PORT") + L"/"));
    EXPECT_FALSE(Check(L""));
    // The built-in address is the build setting's, as this build tree's CMake
    // cache holds it (its form, https and a closing '/', is CMake's to check).
    const std::string cache = ReadText(UnixToWindows(TPT_BUILD_DIR) + L"\\CMakeCache.txt");
    const std::string key = "\nUpdateBaseUrl:STRING=";
    const size_t at = cache.find(key);
    ASSERT_NE(at, std::string::npos) << "no UpdateBaseUrl in the CMake cache";
    const size_t start = at + key.size();
    const std::string configured = cache.substr(start, cache.find_first_of("\r\n", start) - start);
    EXPECT_EQ(std::wstring(UpdateBaseUrl()), Widen(configured));
}

TEST_F(UpdateCheckTest, LaunchesUpdateExeWithoutArguments) {
    std::wstring updater = JoinPath(ProgramFolder(), L"Update.exe");
    std::wstring args = updater + L".args";
    ::DeleteFileW(args.c_str());
    LaunchUpdater();  // not there yet: nothing happens
    ASSERT_TRUE(::CopyFileW(UnixToWindows(TPT_ARGS_ECHO_EXE).c_str(), updater.c_str(), FALSE));
    LaunchUpdater();
    EXPECT_TRUE(WaitUntil([&] { return FileExists(args); }));
    EXPECT_TRUE(ReadBytes(args).empty()) << "the updater got arguments";
    WaitUntil([&] { return ::DeleteFileW(updater.c_str()) != 0; }, std::chrono::seconds(10));
    ::DeleteFileW(args.c_str());
}

}  // namespace
}  // namespace tpt

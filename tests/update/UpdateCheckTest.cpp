// The main program's one-shot update check and the start of the updater.

#include <gtest/gtest.h>

#include "UpdateTestSupport.h"
#include "common/HttpFetch.h"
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
    bool Check(const std::wstring& baseUrl, const std::string& key = kTestPublicKey) {
        RunUpdateCheckAt(control.get(), baseUrl, key);
        MSG msg;
        return ::PeekMessageW(&msg, control.get(), WM_UPDATE_READY, WM_UPDATE_READY, PM_REMOVE) !=
               0;
    }
    // The site's v.txt for version, signed with the build's test key.
    static std::string Signed(Site& site, const std::string& version) {
        site.PutProgram(FakeProgram("offered-" + version));
        std::string text = site.Publish(version);
        EXPECT_EQ(text.rfind(version + "\n", 0), 0u) << text;
        return text;
    }
    static std::string Without(std::string text, const std::string& key) {
        size_t at = text.find("\n" + key + " ");
        if (at != std::string::npos)
            text.erase(at, text.find('\n', at + 1) - at);
        return text;
    }

    std::wstring localVersion;
    UniqueWindow control;
};

TEST_F(UpdateCheckTest, ReportsOnlyANewerVersion) {
    Site site(L"check");
    const struct {
        const char* local;  // nullptr: no local v.txt
        const char* remote;
        bool signedRecord;  // else the text as it is
        bool update;
        const wchar_t* pending;
    } cases[] = {
        {"1.2", "1.2.0", true, false, nullptr},
        {"1.2", "1.1.9", true, false, nullptr},
        {"1.9", "1.10", true, true, L"1.10"},
        {nullptr, "0.0.1", true, true, L"0.0.1"},
        {nullptr, "0", false, false, nullptr},
        {"1.0", "beta", false, false, nullptr},
        {"\xEF\xBB\xBF"
         "2.0\r\n",
         "V2.0.1", true, true, L"2.0.1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.remote);
        ::DeleteFileW(localVersion.c_str());
        if (c.local)
            WriteText(localVersion, c.local);
        if (c.signedRecord) {
            Signed(site, c.remote);
        } else {
            site.PutVersionText(c.remote);
        }
        EXPECT_EQ(Check(site.BaseUrl()), c.update);
        if (c.pending) {
            EXPECT_EQ(PendingUpdateText(), c.pending);
        }
    }
    // Over HTTPS as the product does.
    WriteText(localVersion, "1.0");
    Signed(site, "1.1");
    EXPECT_TRUE(Check(site.BaseUrl(true)));
    EXPECT_EQ(PendingUpdateText(), L"1.1");
}

// A newer version counts only with a check record the updater would accept:
// signed with the key of a keyed build, digest and size in a build without one.
TEST_F(UpdateCheckTest, NewerVersionNeedsARecordTheUpdaterAccepts) {
    Site site(L"check-record");
    WriteText(localVersion, "1.0");
    const std::string good = Signed(site, "1.4.2");
    std::string flipped = good;
    size_t sig = flipped.find("\nsig ") + 10;
    flipped[sig] = flipped[sig] == 'a' ? 'b' : 'a';
    const std::string keyB = WideToUtf8(Env("TPT_UPDATE_KEY_B"));
    ASSERT_FALSE(keyB.empty());
    const std::string noKey;
    const struct {
        const char* what;
        std::string text;
        std::string key;
        bool update;
    } cases[] = {
        {"signed, keyed build", good, kTestPublicKey, true},
        {"unsigned, keyed build", Without(good, "sig"), kTestPublicKey, false},
        {"signed by another key", good, keyB, false},
        {"signature changed", flipped, kTestPublicKey, false},
        {"version line only, keyed build", "1.4.2\n", kTestPublicKey, false},
        {"signed, build without key", good, noKey, true},
        {"unsigned, build without key", Without(good, "sig"), noKey, true},
        {"no size line, build without key", Without(good, "size"), noKey, false},
        {"no digest line, build without key", Without(good, "sha256"), noKey, false},
        {"version line only, build without key", "1.4.2\nsha256 x\n", noKey, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        site.PutVersionText(c.text);
        EXPECT_EQ(Check(site.BaseUrl(), c.key), c.update);
    }
}

// The site's v.txt is read up to 64 KiB, announced or not.
TEST_F(UpdateCheckTest, OversizedVersionTextIsDropped) {
    Site site(L"check-large");
    WriteText(localVersion, "1.0");
    const std::string good = Signed(site, "1.4.2");
    std::string large = good + std::string(70000, '#') + "\n";
    site.PutVersionText(good + std::string(60000, '#') + "\n");
    EXPECT_TRUE(Check(site.BaseUrl()));
    site.PutVersionText(large);
    EXPECT_FALSE(Check(site.BaseUrl()));
    site.SetFault(L"v.txt", L"nolength");
    EXPECT_FALSE(Check(site.BaseUrl()));
}

TEST_F(UpdateCheckTest, FailuresAreSilent) {
    Site site(L"check-fail");
    Signed(site, "9.9");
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

// An update found during a slide show starts the updater when the show is gone.
TEST(UpdaterLaunchGate, HoldsTheUpdaterBackWhileAShowIsTracked) {
    static int launches = 0;
    launches = 0;
    UpdaterLaunchGate gate([]() noexcept { ++launches; });
    gate.OnShowGone();
    EXPECT_EQ(launches, 0) << "nothing was found yet";
    gate.OnUpdateReady(false);
    EXPECT_EQ(launches, 1) << "no show: at once";
    gate.OnShowGone();
    EXPECT_EQ(launches, 1);

    gate.OnUpdateReady(true);
    EXPECT_EQ(launches, 1) << "not over a running show";
    EXPECT_TRUE(gate.waiting());
    gate.OnShowGone();
    EXPECT_EQ(launches, 2) << "once the show is gone";
    EXPECT_FALSE(gate.waiting());
    gate.OnShowGone();
    EXPECT_EQ(launches, 2) << "only once";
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

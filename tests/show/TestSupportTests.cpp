// The shared test helpers themselves: end-to-end tests rely on them.

#include "support/FakeShow.h"
#include "support/TestPaths.h"
#include "support/TestProcess.h"
#include "support/TestWindows.h"
#include "support/Wait.h"

#include "common/WinHandles.h"

#include <gtest/gtest.h>
#include <shellapi.h>

using namespace std::chrono_literals;

namespace tpt::test {
namespace {

std::wstring Cmd() {
    wchar_t system[MAX_PATH];
    UINT n = ::GetSystemDirectoryW(system, MAX_PATH);
    return std::wstring(system, n) + L"\\cmd.exe";
}

TEST(TestProcessTest, CommandLineSurvivesCommandLineToArgvW) {
    std::vector<std::wstring> arguments = {L"plain",      L"with space", L"",
                                           L"quote\"in",  L"trail\\",    L"trail space\\",
                                           L"a\\\\\"b c", L"C:\\dir\\x"};
    std::wstring line = BuildCommandLine(L"C:\\Program Files\\x.exe", arguments);
    int argc = 0;
    UniqueLocalMem memory(::CommandLineToArgvW(line.c_str(), &argc));
    auto** argv = static_cast<wchar_t**>(memory.get());
    ASSERT_TRUE(argv);
    ASSERT_EQ(argc, static_cast<int>(arguments.size()) + 1) << Narrow(line);
    EXPECT_STREQ(argv[0], L"C:\\Program Files\\x.exe");
    for (size_t i = 0; i < arguments.size(); ++i) {
        EXPECT_EQ(argv[i + 1], arguments[i]) << Narrow(line);
    }
}

TEST(TestProcessTest, EnvironmentOverridesReplaceAndRemoveWithoutLetterCase) {
    ::SetEnvironmentVariableW(L"TPT_SUPPORT_A", L"old");
    ::SetEnvironmentVariableW(L"TPT_SUPPORT_B", L"keep");
    std::wstring block = BuildEnvironmentBlock(
        {{L"tpt_support_a", L"new"}, {L"TPT_SUPPORT_B", L""}, {L"TPT_SUPPORT_C", L"added"}});
    std::vector<std::wstring> entries;
    for (const wchar_t* p = block.c_str(); *p; p += wcslen(p) + 1)
        entries.push_back(p);
    auto count = [&](const std::wstring& prefix) {
        size_t n = 0;
        for (auto& e : entries)
            n += _wcsnicmp(e.c_str(), prefix.c_str(), prefix.size()) == 0;
        return n;
    };
    EXPECT_EQ(count(L"TPT_SUPPORT_A="), 1u);
    EXPECT_NE(std::find(entries.begin(), entries.end(), L"tpt_support_a=new"), entries.end());
    EXPECT_EQ(count(L"TPT_SUPPORT_B="), 0u);
    EXPECT_NE(std::find(entries.begin(), entries.end(), L"TPT_SUPPORT_C=added"), entries.end());
    EXPECT_GT(count(L"PATH="), 0u);  // the rest is inherited
    ::SetEnvironmentVariableW(L"TPT_SUPPORT_A", nullptr);
    ::SetEnvironmentVariableW(L"TPT_SUPPORT_B", nullptr);
}

TEST(TestProcessTest, ChildSeesTheOverriddenAppDataAndItsExitCodeComesBack) {
    std::wstring folder = MakeScratchFolder(L"tpt-support");
    ASSERT_FALSE(folder.empty());
    std::wstring out = folder + L"\\appdata.txt";
    LaunchOptions options;
    options.arguments = {L"/c", L"echo %APPDATA%>" + out + L"& exit 7"};
    options.environment = {{L"APPDATA", L"C:\\tpt-roaming"}};
    std::wstring error;
    auto process = TestProcess::Launch(Cmd(), options, &error);
    ASSERT_TRUE(process) << Narrow(error);
    ASSERT_TRUE(process->WaitForExit(30s));
    EXPECT_EQ(process->ExitCode(), std::optional<DWORD>(7));
    std::string text = ReadFileText(out);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    EXPECT_EQ(text, "C:\\tpt-roaming");
    RemoveFolder(folder);
    EXPECT_EQ(::GetFileAttributesW(folder.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(TestProcessTest, MissingProgramFailsWithItsCode) {
    std::wstring error;
    auto process = TestProcess::Launch(BuildPath(L"no\\such\\program.exe"), {}, &error);
    EXPECT_FALSE(process);
    EXPECT_NE(error.find(L"error"), std::wstring::npos) << Narrow(error);
}

TEST(TestProcessTest, DeadlineAndTermination) {
    FakeShowOptions options;
    options.hidden = true;
    auto show = FakeShow::Start(options);
    ASSERT_TRUE(show);
    auto started = ::GetTickCount64();
    EXPECT_FALSE(show->Process().WaitForExit(300ms));
    EXPECT_GE(::GetTickCount64() - started, 250u);
    EXPECT_TRUE(show->Running());
    EXPECT_FALSE(show->Process().ExitCode());
    show->Process().Terminate();
    EXPECT_FALSE(show->Running());
    EXPECT_EQ(show->Process().ExitCode(), std::optional<DWORD>(1));
}

TEST(FakeShowTest, EndsCleanlyAndLeavesNoRegistration) {
    const wchar_t* progId = L"TptSupport.Application";
    FakeShowOptions options;
    options.progId = progId;
    options.slides = 7;
    options.start = 7;
    auto show = FakeShow::Start(options);
    ASSERT_TRUE(show);
    EXPECT_TRUE(ProgIdRegistered(progId));
    EXPECT_EQ(WindowClass(show->Window()), kFakeShowClass);
    EXPECT_EQ(WindowTitle(show->Window()), L"FakeShow 7/7");
    EXPECT_EQ(FindTopLevelWindow(kFakeShowClass, show->ProcessId()), show->Window());
    // Past the last slide it stays on the last one.
    ::PostMessageW(show->Window(), WM_KEYDOWN, VK_NEXT, 0);
    ASSERT_TRUE(show->WaitForKeys(1, 5s));
    EXPECT_EQ(show->Keys()[0].slide, 7);
    EXPECT_EQ(show->Slide(), 7);
    EXPECT_TRUE(show->End());
    EXPECT_EQ(show->Process().ExitCode(), std::optional<DWORD>(0));
    EXPECT_FALSE(ProgIdRegistered(progId));

    // A killed fake cannot clean up; the helper does.
    show = FakeShow::Start(options);
    ASSERT_TRUE(show);
    show->Process().Terminate();
    EXPECT_TRUE(ProgIdRegistered(progId));
    EXPECT_FALSE(show->End());
    EXPECT_FALSE(ProgIdRegistered(progId));
}

TEST(FakeShowTest, BadOptionIsReported) {
    FakeShowOptions options;
    options.extraArguments = {L"--no-such-option"};
    std::wstring error;
    EXPECT_FALSE(FakeShow::Start(options, &error));
    EXPECT_NE(error.find(L"exited with 2"), std::wstring::npos) << Narrow(error);
}

}  // namespace
}  // namespace tpt::test

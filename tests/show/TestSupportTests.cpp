// The shared test helpers themselves: end-to-end tests rely on them.

#include "support/FakeShow.h"
#include "support/TestPaths.h"
#include "support/TestProcess.h"
#include "support/TestWindows.h"
#include "support/Wait.h"

#include "common/WinHandles.h"
#include "tool/show/PresentationPoller.h"

#include <gtest/gtest.h>
#include <shellapi.h>

#include <atomic>
#include <thread>
#include <utility>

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
    std::optional<TempFolder> scratch(std::in_place, L"tpt-support");
    const std::wstring folder = scratch->Path();
    ASSERT_FALSE(folder.empty());
    std::wstring out = scratch->Child(L"appdata.txt");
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
    scratch.reset();
    EXPECT_EQ(::GetFileAttributesW(folder.c_str()), INVALID_FILE_ATTRIBUTES)
        << "the temporary folder stayed";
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

FakeShowOptions AutomatedShow() {
    FakeShowOptions o;
    o.progId = L"PowerPoint.Application";
    o.slides = 12;
    o.start = 3;
    return o;
}

// The arrival and the end ("done" or "released") of each read of a member.
std::vector<std::pair<FakeRead, FakeRead>> Spans(const FakeShow& show, const std::string& member,
                                                 const std::string& end) {
    std::vector<std::pair<FakeRead, FakeRead>> spans;
    std::optional<FakeRead> open;
    for (const FakeRead& r : show.Reads(member)) {
        if (r.note.empty()) {
            open = r;
        } else if (r.note == end && open) {
            spans.emplace_back(*open, r);
            open.reset();
        }
    }
    return spans;
}

// blockMs: each position read takes that much longer, and still answers.
TEST(FakeShowTest, SlowReadTakesTheGivenTimeEveryTime) {
    FakeShowOptions o = AutomatedShow();
    o.blockMs = 400;
    auto show = FakeShow::Start(o);
    ASSERT_TRUE(show);
    ScopedCoInit com;
    EXPECT_EQ(ReadSlidePosition(), std::make_pair(3, 12));
    EXPECT_EQ(ReadSlidePosition(), std::make_pair(3, 12));
    const auto spans = Spans(*show, "CurrentShowPosition", "done");
    ASSERT_EQ(spans.size(), 2u);
    for (const auto& [arrived, done] : spans) {
        // The fake's own clock; GetTickCount64 may step by up to 16 ms.
        EXPECT_GE(done.tick - arrived.tick, 400u - 16u);
    }
    EXPECT_TRUE(show->End());
}

// HoldReads: every automation call waits, and the fake's window does not
// answer, until the test lets go; then the read completes with its values.
TEST(FakeShowTest, HeldReadsWaitUntilLetGo) {
    auto show = FakeShow::Start(AutomatedShow());
    ASSERT_TRUE(show);
    show->HoldReads(true);
    std::atomic<bool> done{false};
    std::pair<int, int> read{-1, -1};
    std::thread reader([&] {
        ScopedCoInit com;
        read = ReadSlidePosition();
        done = true;
    });
    // Whatever fails below, the reader is let go and joined.
    struct Join {
        FakeShow& show;
        std::thread& thread;
        ~Join() {
            show.HoldReads(false);
            thread.join();
        }
    } join{*show, reader};

    ASSERT_TRUE(WaitUntil([&] { return show->ReadHeld(); }, 15s)) << "no read was held";
    const std::vector<FakeRead> held = show->Reads();
    ASSERT_FALSE(held.empty());
    EXPECT_EQ(held.back().note, "held");
    EXPECT_EQ(held.back().member, "SlideShowWindows") << "the first call of a read is held";
    DWORD_PTR result = 0;
    EXPECT_FALSE(::SendMessageTimeoutW(show->Window(), WM_NULL, 0, 0, SMTO_NORMAL, 300, &result))
        << "the window answered while a read was held";
    EXPECT_FALSE(done.load()) << "the read returned while held";

    show->HoldReads(false);
    ASSERT_TRUE(WaitUntil([&] { return done.load(); }, 15s)) << "the read was not let go";
    EXPECT_EQ(read, std::make_pair(3, 12));
    EXPECT_FALSE(show->ReadHeld());
    EXPECT_EQ(Spans(*show, "SlideShowWindows", "released").size(), 1u);
    // Let go, calls pass at once.
    {
        ScopedCoInit com;
        const size_t before = show->Reads().size();
        EXPECT_EQ(ReadSlidePosition(), std::make_pair(3, 12));
        for (size_t i = before; i < show->Reads().size(); ++i)
            EXPECT_NE(show->Reads()[i].note, "held");
    }
    EXPECT_TRUE(show->End());
}

// secondWindowAfterMs: a second full-screen, captionless window of the same
// process opens that much later, over the show window and in the foreground,
// and turns the slides too.
TEST(FakeShowTest, SecondWindowOpensLaterOverTheShow) {
    FakeShowOptions o;
    o.secondWindowAfterMs = 800;
    const uint64_t started = ::GetTickCount64();
    auto show = FakeShow::Start(o);
    ASSERT_TRUE(show);
    HWND second = show->WaitForSecondWindow(15s);
    ASSERT_TRUE(second) << "no second window";
    // Never earlier than asked: the delay runs from inside the started program.
    EXPECT_GE(::GetTickCount64() - started, 800u - 16u);
    EXPECT_NE(second, show->Window());
    DWORD owner = 0;
    ::GetWindowThreadProcessId(second, &owner);
    EXPECT_EQ(owner, show->ProcessId());
    RECT a{}, b{};
    ::GetWindowRect(show->Window(), &a);
    ::GetWindowRect(second, &b);
    EXPECT_TRUE(::EqualRect(&a, &b)) << "not over the same rectangle";
    const LONG_PTR style = ::GetWindowLongPtrW(second, GWL_STYLE);
    EXPECT_EQ(style & (WS_CAPTION | WS_THICKFRAME), 0) << "a frame";
    EXPECT_TRUE(IsAbove(second, show->Window()));
    EXPECT_TRUE(WaitUntil([&] { return ::GetForegroundWindow() == second; }, 5s));
    EXPECT_EQ(WindowTitle(second), L"FakeShow second 1/10");

    ::PostMessageW(second, WM_KEYDOWN, VK_NEXT, 0);
    ASSERT_TRUE(show->WaitForKeys(1, 5s));
    EXPECT_EQ(show->Keys()[0].window, 2);
    EXPECT_TRUE(WaitUntil([&] { return show->Slide() == 2; }, 5s)) << "the show window's title";
    EXPECT_EQ(WindowTitle(second), L"FakeShow second 2/10");
    EXPECT_TRUE(show->End());
}

}  // namespace
}  // namespace tpt::test

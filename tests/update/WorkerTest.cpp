// The real worker against the loopback update site and a real updater window
// of this process: every path of the worker, judged by the final status and
// by the program folder afterwards.

#include <gtest/gtest.h>

#include <windowsx.h>

#include "UpdateTestSupport.h"
#include "common/HttpFetch.h"
#include "common/WinHandles.h"
#include "updater/UpdaterLayout.h"

namespace tpt {
namespace {

using namespace test;
using Names = std::set<std::wstring>;

// SetUp writes 1.0.0 as the local version, so this one is newer and a test starts with an update
// on offer unless it publishes something else.
const char kNewVersion[] = "1.4.2";

std::string Utf8(const std::wstring& text) {
    return WideToUtf8(text);
}

// With position 0, rfind can only match at the very start, so the rest of the text is not
// searched. An empty prefix matches any text.
bool StartsWith(const std::wstring& text, const std::wstring& prefix) {
    return text.rfind(prefix, 0) == 0;
}

// The messages are posted, not sent, so the call returns before the window has handled them.
// Posted messages keep their order, so the press arrives before the release.
void PostClick(HWND window, int x, int y) {
    ::PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    ::PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

void PostKey(HWND window, UINT key) {
    ::PostMessageW(window, WM_KEYDOWN, key, 0);
}

// Each test gets a program folder and a site of its own, both named after the test. The usual
// course is Run() for the settings, a change to them or to the site, RunWorker(), then the status
// and one of the two folder checks. Tests that loop over several runs share one folder, so each
// run must leave it as it found it.
class WorkerTest : public ::testing::Test {
  protected:
    // Sets up the plain case: program and v.txt at 1.0.0 in the folder, a newer program on the
    // site with a matching record. The program goes up before Publish, which the tests that
    // exchange both also do.
    void SetUp() override {
        std::wstring name = Widen(::testing::UnitTest::GetInstance()->current_test_info()->name());
        folder = std::make_unique<TempFolder>(L"prog-" + name);
        site = std::make_unique<Site>(L"site-" + name);
        appPath = *folder / L"TamberPptTool.exe";
        oldProgram = FakeProgram("old-1.0.0");
        newProgram = FakeProgram(std::string("new-") + kNewVersion);
        WriteBytes(appPath, oldProgram);
        WriteText(*folder / L"v.txt", "1.0.0");
        site->PutProgram(newProgram);
        published = site->Publish(kNewVersion);
        // Later cases cut and alter this text by position and by line name, so its shape is
        // checked first: "1.4.2", then a sha256 line. A fatal failure here keeps the test body
        // from running.
        ASSERT_EQ(published.rfind(std::string(kNewVersion) + "\nsha256 ", 0), 0u) << published;
    }
    // Runs before the fixture's members are destroyed. Some tests leave a program running from the
    // folder, and Windows does not delete the file of a running program.
    void TearDown() override { CloseFakePrograms(); }

    // Only fills in the settings; nothing starts until the result is passed to RunWorker, so a
    // test can still change any of them. With assumeYes false the worker asks first, and the test
    // must answer through onAsking.
    WorkerRun Run(bool assumeYes = true) {
        WorkerRun run;
        run.options = OptionsFor(site->BaseUrl(), appPath);
        run.assumeYes = assumeYes;
        return run;
    }
    // Tells a run that stopped at v.txt from one that went on to the download, by looking for the
    // program's name in the site's request log.
    bool ProgramWasRequested() const {
        for (const auto& line : site->RequestLog()) {
            if (line.find("TamberPptTool.exe") != std::string::npos)
                return true;
        }
        return false;
    }
    // Nothing in the program folder changed and nothing temporary is left.
    void ExpectUntouched() const {
        // The set must match exactly, so a leftover .new, .new.part, .old or v.txt.tmp fails here
        // as surely as a missing program.
        EXPECT_EQ(FilesIn(folder->path()), (Names{L"TamberPptTool.exe", L"v.txt"}));
        EXPECT_TRUE(ReadBytes(appPath) == oldProgram) << "the old program changed";
        EXPECT_EQ(ReadText(*folder / L"v.txt"), "1.0.0");
    }
    // The same two names as before the update, so the old program moved aside must be gone as
    // well. v.txt has to read as "1.4.2" alone, without the check lines that were published with
    // it.
    void ExpectUpdated() const {
        EXPECT_EQ(FilesIn(folder->path()), (Names{L"TamberPptTool.exe", L"v.txt"}));
        EXPECT_TRUE(ReadBytes(appPath) == newProgram) << "the new program is not in place";
        EXPECT_EQ(ReadText(*folder / L"v.txt"), kNewVersion);
    }

    std::unique_ptr<TempFolder> folder;
    std::unique_ptr<Site> site;
    // The worker's temporary files take this path plus a suffix, such as ".new" and ".new.part";
    // tests that watch for them build the names the same way.
    std::wstring appPath;
    // The exact bytes put into the folder and onto the site. The folder checks compare against
    // them, so a test that serves another program must not expect ExpectUpdated to pass.
    std::vector<uint8_t> oldProgram, newProgram;
    // The whole text of the published v.txt: version line and check lines. The failure cases
    // restore it before each run and derive their damaged copies from it.
    std::string published;
};

TEST_F(WorkerTest, UpdatesWhenAskedAndRecordsOnlyTheVersionLine) {
    WorkerRun run = Run(false);
    run.visible = true;
    // Same row as the skip button, which the skip tests click at x = 270.
    run.onAsking = [](HWND w) { PostClick(w, 380, 230); };  // 更新
    WorkerResult r = RunWorker(run);
    ASSERT_TRUE(r.finished);
    EXPECT_TRUE(r.phasesSeen.count(UpdatePhase::Asking));
    EXPECT_EQ(r.status.phase, UpdatePhase::Finished);
    EXPECT_EQ(r.status.message, L"更新完成（程序原本没在运行）");
    EXPECT_EQ(VersionToText(r.status.current), L"1.0.0");
    // True because v.txt was there to read; a run without that file reports false.
    EXPECT_TRUE(r.status.localRecorded);
    EXPECT_EQ(VersionToText(r.status.latest), L"1.4.2");
    // With a length announced by the server, both counters end at the file's size. Without one,
    // total stays 0, as NoContentLengthIsAccepted shows.
    EXPECT_EQ(r.status.received, newProgram.size());
    EXPECT_EQ(r.status.total, newProgram.size());
    ExpectUpdated();
}

TEST_F(WorkerTest, AssumeYesSkipsTheQuestionOverHttps) {
    WorkerRun run = Run(true);
    run.options.baseUrl = site->BaseUrl(true);
    WorkerResult r = RunWorker(run);
    ASSERT_TRUE(r.finished);
    // Looks at every phase seen during the run, not just the last one, since a question asked and
    // passed over would no longer show in the final status.
    EXPECT_FALSE(r.phasesSeen.count(UpdatePhase::Asking));
    EXPECT_EQ(r.status.message, L"更新完成（程序原本没在运行）");
    ExpectUpdated();
}

TEST_F(WorkerTest, EnterChoosesUpdate) {
    WorkerRun run = Run(false);
    run.onAsking = [](HWND w) { PostKey(w, VK_RETURN); };
    WorkerResult r = RunWorker(run);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.status.phase, UpdatePhase::Finished);
    ExpectUpdated();
}

TEST_F(WorkerTest, RestartsTheProgramThatWasRunning) {
    ChildProcess running(appPath, L"");
    ASSERT_TRUE(running.started());
    // The updater can only notice the program by its window once that exists. Without this wait
    // the run could count as one where nothing was running, and end with the other message.
    ASSERT_TRUE(
        WaitUntil([&] { return running.FindWindowOfClass(kControlWindowClass) != nullptr; }));
    WorkerResult r = RunWorker(Run(true));
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.status.message, L"更新完成，已重新启动");
    // Waits on the process started above, so the control window looked for next belongs to the new
    // copy.
    EXPECT_TRUE(running.WaitExit(std::chrono::seconds(10)));
    ExpectUpdated();
    // The new copy runs again from the same path.
    EXPECT_TRUE(WaitUntil([] { return ::FindWindowW(kControlWindowClass, nullptr) != nullptr; }));
}

// The program can take many seconds to end once its window is gone (it lets
// its presentation poller and its annotation writer finish). The updater says
// what it waits for, swaps only once the process has ended, and starts the
// program again: it was running, however long it took.
TEST_F(WorkerTest, WaitsForAProgramSlowToEndAndStartsItAgain) {
    ChildProcess running(appPath, L"--exit-after 11000");
    ASSERT_TRUE(running.started());
    ASSERT_TRUE(
        WaitUntil([&] { return running.FindWindowOfClass(kControlWindowClass) != nullptr; }));
    const std::wstring newPath = appPath + L".new";
    // The two flags together detect a swap. The .new file is absent before the download too, so
    // its absence counts only after it was seen once; from then on, a missing .new means it was
    // moved into place.
    bool newFileSeen = false;
    bool swappedWhileRunning = false;
    WorkerRun run = Run(true);
    // Called again and again while the worker runs. A wait of 0 ms on the process handle only asks
    // for its state: WAIT_TIMEOUT means the old program is still alive.
    run.onPoll = [&] {
        if (FileExists(newPath))
            newFileSeen = true;
        else if (newFileSeen && ::WaitForSingleObject(running.handle(), 0) == WAIT_TIMEOUT)
            swappedWhileRunning = true;
    };
    WorkerResult r = RunWorker(run);
    ASSERT_TRUE(r.finished);
    EXPECT_TRUE(r.messagesSeen.count(kWaitingForExitText)) << "no word of the wait";
    EXPECT_TRUE(newFileSeen);
    EXPECT_FALSE(swappedWhileRunning) << "the program was replaced while it still ran";
    EXPECT_EQ(r.status.phase, UpdatePhase::Finished);
    EXPECT_EQ(r.status.message, L"更新完成，已重新启动") << Utf8(r.status.message);
    // One second is enough here: the worker swaps only after the process has ended, so by now it
    // must already be gone.
    EXPECT_TRUE(running.WaitExit(std::chrono::seconds(1)));
    ExpectUpdated();
    // A control window alone proves little, as it could be the old one. The owner's process id
    // must differ from the old program's, and 0 stands for no window found yet.
    EXPECT_TRUE(WaitUntil([&] {
        HWND control = ::FindWindowW(kControlWindowClass, nullptr);
        DWORD id = 0;
        if (control)
            ::GetWindowThreadProcessId(control, &id);
        return id != 0 && id != running.id();
    })) << "the program was not started again";
}

// A program that stays after it was asked to close (here a control window of
// this test's own process, which cannot end) is not swapped from under it:
// the update stops after waiting as long as the program may take, says that
// the program still runs, and changes nothing.
TEST_F(WorkerTest, ProgramThatDoesNotEndIsNotReplaced) {
    std::wstring shownWhenAsked;
    ControlWindowStandIn standIn([&] { shownWhenAsked = SnapshotStatus().message; });
    const auto start = std::chrono::steady_clock::now();
    WorkerRun run = Run(true);
    // The run's own limit must lie beyond the updater's wait. Otherwise the test would cut the run
    // off before the updater gives up by itself.
    run.limit = kProgramExitWait + std::chrono::seconds(60);
    WorkerResult r = RunWorker(run);
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(r.finished);
    EXPECT_TRUE(standIn.closeRequested());
    EXPECT_EQ(shownWhenAsked, kWaitingForExitText);
    // A lower bound only: the updater did not give up before the program's longest end.
    EXPECT_GE(took, kProgramExitWait);
    EXPECT_EQ(r.status.phase, UpdatePhase::Failed);
    EXPECT_EQ(r.status.message, kStillRunningText) << Utf8(r.status.message);
    ExpectUntouched();
}

// Skipping counts as Finished, not as Failed. The old program is started, the new one is not even
// requested, and v.txt keeps 1.0.0, so the next run can offer the update again.
TEST_F(WorkerTest, SkipStartsTheOldProgramAndChangesNothing) {
    WorkerRun run = Run(false);
    run.onAsking = [](HWND w) { PostClick(w, 270, 230); };  // 不更新
    WorkerResult r = RunWorker(run);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.status.phase, UpdatePhase::Finished);
    EXPECT_EQ(r.status.message, L"已跳过更新，打开原来的程序");
    EXPECT_TRUE(WaitUntil([] { return ::FindWindowW(kControlWindowClass, nullptr) != nullptr; }));
    EXPECT_FALSE(ProgramWasRequested());
    ExpectUntouched();
}

// With both files deleted there is no local version and nothing to open. The closing message is
// the same as for a normal skip, and the folder must stay empty: skipping creates neither file.
TEST_F(WorkerTest, SkipWithoutAProgramStartsNothing) {
    ::DeleteFileW(appPath.c_str());
    ::DeleteFileW((*folder / L"v.txt").c_str());
    WorkerRun run = Run(false);
    run.onAsking = [](HWND w) { PostClick(w, 270, 230); };
    WorkerResult r = RunWorker(run);
    ASSERT_TRUE(r.finished);
    EXPECT_FALSE(r.status.localRecorded);
    EXPECT_EQ(r.status.message, L"已跳过更新，打开原来的程序");
    EXPECT_TRUE(FilesIn(folder->path()).empty());
}

TEST_F(WorkerTest, ClosingWhileAskingEndsWithoutChanges) {
    // The three ways to close share one folder and one site. That works because each leaves both
    // unchanged, which is checked at the end of every round.
    for (UINT how : {0u, 1u, 2u}) {
        WorkerRun run = Run(false);
        run.onAsking = [how](HWND w) {
            if (how == 0)
                PostKey(w, VK_ESCAPE);
            if (how == 1)
                PostClick(w, 434, 25);  // the close box
            if (how == 2)
                ::PostMessageW(w, WM_CLOSE, 0, 0);
        };
        WorkerResult r = RunWorker(run);
        ASSERT_TRUE(r.finished) << how;
        EXPECT_TRUE(r.windowClosed);
        // Closing at the question leaves the phase where it was, whereas closing during the
        // download ends in Failed.
        EXPECT_EQ(r.status.phase, UpdatePhase::Asking);
        EXPECT_FALSE(ProgramWasRequested());
        ExpectUntouched();
    }
}

TEST_F(WorkerTest, ClosingDuringTheDownloadLeavesNothingBehind) {
    // A larger program served slowly keeps the download going long enough to be interrupted.
    // Publish must follow, since the record has to match the new file: its size also bounds the
    // download.
    site->PutProgram(FakeProgram("new-1.4.2", 4 * 1024 * 1024));
    site->Publish(kNewVersion);
    site->SetFault(L"TamberPptTool.exe", L"slow=40");
    WorkerRun run = Run(true);
    run.visible = true;
    std::wstring part = appPath + L".new.part";
    // Both conditions are needed: the counter shows that data arrived, the file that there is
    // something to clean up. Pressing Escape earlier would prove nothing about the partial file.
    run.onDownloading = [&](HWND w) {
        // Wait until bytes are on disk, then press Escape.
        WaitUntil([&] { return SnapshotStatus().received > 0 && FileExists(part); });
        PostKey(w, VK_ESCAPE);
    };
    WorkerResult r = RunWorker(run);
    ASSERT_TRUE(r.finished);
    EXPECT_TRUE(r.windowClosed);
    EXPECT_EQ(r.status.phase, UpdatePhase::Failed);
    // Shows that the download was really cut short and had not simply finished before the key
    // arrived.
    EXPECT_LT(r.status.received, r.status.total);
    ExpectUntouched();
}

TEST_F(WorkerTest, NotNewerIsUpToDate) {
    // The leading letter is ignored and a missing part counts as zero, so V1.0 and 1.0.0 compare
    // equal. The status still shows the version with the parts it was written with, "1.0".
    site->Publish("V1.0");  // equal to the local 1.0.0, written differently
    WorkerResult r = RunWorker(Run(false));
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.status.phase, UpdatePhase::UpToDate);
    EXPECT_EQ(r.status.message, L"已经是最新版本，不用更新");
    EXPECT_EQ(VersionToText(r.status.latest), L"1.0");
    EXPECT_FALSE(ProgramWasRequested());
    ExpectUntouched();
}

// A version that would not be installed is up to date, whatever its check
// lines say: they are verified only for an update.
TEST_F(WorkerTest, NotNewerIsUpToDateWhateverItsCheckLines) {
    // Older and equal versions, with and without a line end, and with check lines that could not
    // pass. The same lines under a newer version would end the run as Failed.
    for (const char* text : {"0.9\n", "1.0.0", "1.0\nsha256 zz\nsig 12\n", "V0.1\nsize -1\n"}) {
        SCOPED_TRACE(text);
        site->PutVersionText(text);
        WorkerResult r = RunWorker(Run(false));
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.status.phase, UpdatePhase::UpToDate);
        EXPECT_EQ(r.status.message, L"已经是最新版本，不用更新");
        EXPECT_FALSE(ProgramWasRequested());
        ExpectUntouched();
    }
}

TEST_F(WorkerTest, LeftoversOfAnInterruptedRunGoAtTheNextStart) {
    // Publishing the local version means no update takes place, so the leftovers must be removed
    // by the start of the run itself and not as a side effect of a swap.
    site->Publish("1.0.0");
    for (const wchar_t* name : {L"TamberPptTool.exe.old", L"TamberPptTool.exe.new",
                                L"TamberPptTool.exe.new.part", L"v.txt.tmp"}) {
        WriteText(*folder / name, "half");
    }
    WorkerResult r = RunWorker(Run(true));
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.status.phase, UpdatePhase::UpToDate);
    ExpectUntouched();
}

// Every failure before the program is replaced: the final text, and the
// program folder exactly as it was.
TEST_F(WorkerTest, FailuresLeaveTheFolderAsItWas) {
    // One way to fail. The arrange step runs after the site has been put back in order, and may
    // change the site, the run's options or both. programRequested tells at which stage the run
    // has to stop: false while reading v.txt, true once the download was tried.
    struct Case {
        const char* what;
        std::function<void(WorkerRun&)> arrange;
        std::wstring message;  // exact, or the start when prefixOnly
        bool prefixOnly;
        bool programRequested;
    };
    std::string flippedSig = published;
    // Replaces one character near the end: an 'a' becomes 'b', anything else becomes 'a'. The text
    // therefore differs in every case, while its length and lines stay the same.
    flippedSig[published.size() - 3] = flippedSig[published.size() - 3] == 'a' ? 'b' : 'a';
    std::string noSize = published;
    size_t sizeAt = noSize.find("\nsize ");
    // Erases from the line break before "size" up to the next one, which stays. "\nsize 12\nsig"
    // becomes "\nsig", so the other lines remain whole and only the size is missing.
    noSize.erase(sizeAt, noSize.find('\n', sizeAt + 1) - sizeAt);
    // Longer than the 40 characters the message quotes: 50 go in, 40 come out, followed by an
    // ellipsis. The html case below is cut at the same length.
    std::string longBody(50, 'x');
    // Shared by the cases where the check lines are missing, damaged or signed by another key.
    // They stop before the program is requested.
    const std::wstring checkFailed = L"服务器上的 v.txt 校验信息不对，已放弃更新";
    // Shared by the cases where the record is good but the received bytes do not match it, which
    // can only show after the download.
    const std::wstring digestFailed = L"下载到的文件校验不通过，已放弃（文件损坏或被改过）";
    Case cases[] = {
        {"v.txt 404", [&](WorkerRun&) { site->SetFault(L"v.txt", L"404"); },
         L"检查更新失败：服务器返回 HTTP 404（文件还没传上去？）", false, false},
        {"v.txt 500", [&](WorkerRun&) { site->SetFault(L"v.txt", L"500"); },
         L"检查更新失败：服务器返回 HTTP 500", false, false},
        {"nothing listens",
         [&](WorkerRun& run) {
             // A port on which nothing listens. The error code is left out of the expected text,
             // so only the start of the message is compared.
             run.options.baseUrl = L"http://127.0.0.1:" + Env("TPT_CLOSED_PORT") + L"/x/";
         },
         L"检查更新失败：发送请求失败（错误码 ", true, false},
        {"empty base url", [&](WorkerRun& run) { run.options.baseUrl = L""; },
         L"检查更新失败：网址解析失败：v.txt", false, false},
        {"no version", [&](WorkerRun&) { site->PutVersionText("beta\n"); },
         L"服务器上的 v.txt 读不出格式：beta\n", false, false},
        {"long garbage", [&](WorkerRun&) { site->PutVersionText(longBody); },
         L"服务器上的 v.txt 读不出格式：" + std::wstring(40, L'x') + L"…", false, false},
        {"html v.txt", [&](WorkerRun&) { site->SetFault(L"v.txt", L"html"); },
         L"服务器上的 v.txt 读不出格式：<!DOCTYPE html><html><body><h1>Error</h1…", false, false},
        {"bad signature", [&](WorkerRun&) { site->PutVersionText(flippedSig); }, checkFailed, false,
         false},
        {"no check lines", [&](WorkerRun&) { site->PutVersionText("1.4.2\n"); }, checkFailed, false,
         false},
        {"size line missing", [&](WorkerRun&) { site->PutVersionText(noSize); }, checkFailed, false,
         false},
        {"signed by another key",
         [&](WorkerRun& run) { run.options.publicKey = WideToUtf8(Env("TPT_UPDATE_KEY_B")); },
         checkFailed, false, false},
        {"program 404", [&](WorkerRun&) { site->SetFault(L"TamberPptTool.exe", L"404"); },
         L"下载失败：服务器返回 HTTP 404（文件还没传上去？）", false, true},
        {"program 500", [&](WorkerRun&) { site->SetFault(L"TamberPptTool.exe", L"500"); },
         L"下载失败：服务器返回 HTTP 500", false, true},
        {"html page with 200", [&](WorkerRun&) { site->SetFault(L"TamberPptTool.exe", L"html"); },
         L"下载到的不是可执行文件，已放弃（服务器上的文件对吗？）", false, true},
        {"short body then closed",
         [&](WorkerRun&) { site->SetFault(L"TamberPptTool.exe", L"short"); }, L"下载失败：", true,
         true},
        {"changed program, same size",
         [&](WorkerRun&) {
             // One flipped bit in the last byte keeps the size equal, so neither the size limit
             // nor the look of the file gives it away; the digest must.
             auto changed = newProgram;
             changed[changed.size() - 1] ^= 1;
             site->PutProgram(changed);
         },
         digestFailed, false, true},
        // The record's size bounds the download: a longer program is refused
        // as soon as its length is announced, or cut off once it runs past.
        {"longer program",
         [&](WorkerRun&) {
             auto longer = newProgram;
             longer.push_back(0);
             site->PutProgram(longer);
         },
         L"下载失败：下载内容过大（服务器报 " + std::to_wstring(newProgram.size() + 1) +
             L" 字节，上限 " + std::to_wstring(newProgram.size()) + L" 字节）",
         false, true},
        {"longer program without length",
         [&](WorkerRun&) {
             // No length is announced, so the limit can only act on the bytes counted while
             // receiving. The message then names just the limit, not the size of the file.
             auto longer = newProgram;
             longer.insert(longer.end(), 200000, 'x');
             site->PutProgram(longer);
             site->SetFault(L"TamberPptTool.exe", L"nolength");
         },
         L"下载失败：下载内容过大（超过上限 " + std::to_wstring(newProgram.size()) +
             L" 字节，已停止）",
         false, true},
        {"shorter program without length",
         [&](WorkerRun&) {
             // One byte short with no length to compare against, so the transfer itself looks
             // complete and the digest is what rejects it.
             auto shorter = newProgram;
             shorter.pop_back();
             site->PutProgram(shorter);
             site->SetFault(L"TamberPptTool.exe", L"nolength");
         },
         digestFailed, false, true},
        {"oversized v.txt",
         [&](WorkerRun&) { site->PutVersionText(published + std::string(70000, '#')); },
         L"检查更新失败：读取内容过大（服务器报 " + std::to_wstring(published.size() + 70000) +
             L" 字节，上限 65536 字节）",
         false, false},
        {"digest-only build, changed program",
         [&](WorkerRun& run) {
             // Without a public key the signature does not count, but the digest still does. Byte
             // 100 lies behind the start of the file, so it still passes as a program and fails on
             // the digest.
             run.options.publicKey.clear();
             auto changed = newProgram;
             changed[100] ^= 1;
             site->PutProgram(changed);
         },
         digestFailed, false, true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The reset comes first to drop the previous case's fault; then the program and the record
        // are restored, as cases replace either. Later cases expect no request for the program
        // after earlier ones made it, so the log must start afresh too.
        HttpControl(L"/__reset");
        site->PutProgram(newProgram);
        site->PutVersionText(published);
        WorkerRun run = Run(true);
        c.arrange(run);
        WorkerResult r = RunWorker(run);
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.status.phase, UpdatePhase::Failed);
        if (c.prefixOnly) {
            EXPECT_TRUE(StartsWith(r.status.message, c.message)) << Utf8(r.status.message);
        } else {
            EXPECT_EQ(r.status.message, c.message) << Utf8(r.status.message);
        }
        EXPECT_EQ(ProgramWasRequested(), c.programRequested);
        ExpectUntouched();
    }
}

TEST_F(WorkerTest, ShortBodyNamesWhatWentWrong) {
    site->SetFault(L"TamberPptTool.exe", L"short");
    WorkerResult r = RunWorker(Run(true));
    ASSERT_TRUE(r.finished);
    const std::wstring& m = r.status.message;
    // The server sends half the program, rounded down, and closes. Depending on how the platform
    // reports the early end, the worker names the two sizes or an error code, so three texts are
    // accepted.
    std::wstring sizeText = L"下载失败：下载不完整（收到 " +
                            std::to_wstring(newProgram.size() / 2) + L" / " +
                            std::to_wstring(newProgram.size()) + L" 字节）";
    EXPECT_TRUE(m == sizeText || StartsWith(m, L"下载失败：下载中断（错误码 ") ||
                StartsWith(m, L"下载失败：下载失败（错误码 "))
        << Utf8(m);
    ExpectUntouched();
}

// Headers and half the body, then silence: the 15 s receive time-out ends it.
// (A server silent before its status line is not timed out by Wine's WinHTTP,
// which Windows does with the same setting; that case is not run here.)
TEST_F(WorkerTest, StalledServerTimesOut) {
    site->SetFault(L"v.txt", L"stallbody=40000");
    WorkerResult r = RunWorker(Run(true));
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.status.phase, UpdatePhase::Failed);
    // Windows reports the time-out as 12002; Wine passes the socket's 10060 through.
    EXPECT_TRUE(r.status.message == L"检查更新失败：读取中断（错误码 12002）" ||
                r.status.message == L"检查更新失败：读取中断（错误码 10060）")
        << Utf8(r.status.message);
    ExpectUntouched();
}

TEST_F(WorkerTest, NoContentLengthIsAccepted) {
    site->SetFault(L"TamberPptTool.exe", L"nolength");
    WorkerResult r = RunWorker(Run(true));
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.status.message, L"更新完成（程序原本没在运行）");
    // The total is known only from the server's header. The download still stays within the size
    // in the record, as the case of a longer program without length shows.
    EXPECT_EQ(r.status.total, 0u);
    ExpectUpdated();
}

TEST_F(WorkerTest, ReplacementFailureKeepsTheOldProgram) {
    // Held open without delete sharing, the old program cannot be moved aside.
    UniqueFile busy(::CreateFileW(appPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(busy);
    // The handle stays open for the whole run, so the download succeeds and the rename fails. As
    // that is the first step of the swap, the old program keeps its name, and the downloaded copy
    // has to be removed.
    WorkerResult r = RunWorker(Run(true));
    busy.reset();
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.status.phase, UpdatePhase::Failed);
    EXPECT_TRUE(StartsWith(r.status.message, L"替换失败：旧版本改名失败（错误码 "))
        << Utf8(r.status.message);
    ExpectUntouched();
}

TEST_F(WorkerTest, VersionRecordFailureStillReplacesTheProgram) {
    std::wstring versionPath = *folder / L"v.txt";
    ::DeleteFileW(versionPath.c_str());
    ASSERT_TRUE(::CreateDirectoryW(versionPath.c_str(), nullptr));  // cannot be replaced by a file
    WorkerResult r = RunWorker(Run(true));
    ASSERT_TRUE(r.finished);
    // Finished, not Failed: the program is already replaced when the record cannot be written. The
    // message carries the warning instead.
    EXPECT_EQ(r.status.phase, UpdatePhase::Finished);
    const std::wstring& m = r.status.message;
    EXPECT_TRUE(StartsWith(m, L"程序已更新，但 v.txt 没写成功：v.txt 替换失败（错误码 "))
        << Utf8(m);
    // The expected ending is 11 characters long. The length is tested first, because a shorter
    // text would make the subtraction wrap and substr throw.
    EXPECT_TRUE(m.size() > 11 && m.substr(m.size() - 11) == L"）（下次可能重复下载）") << Utf8(m);
    EXPECT_TRUE(ReadBytes(appPath) == newProgram);
    // The v.txt in this set is the directory made above. The listing also shows that no v.txt.tmp
    // was left after the failed write.
    EXPECT_EQ(FilesIn(folder->path()), (Names{L"TamberPptTool.exe", L"v.txt"}));
    ::RemoveDirectoryW(versionPath.c_str());
}

TEST_F(WorkerTest, UnwritableFolderRelaunchesWithTheSameSettings) {
    // The write probe's file held open without sharing makes the probe fail
    // as a protected program folder would (Wine running as root ignores
    // folder permissions). Wine gives every process a full token, so the
    // worker is told it is not elevated.
    TempFolder spaced(L"app dir 程序 with spaces");
    std::wstring app = spaced / L"TamberPptTool.exe";
    WriteBytes(app, oldProgram);
    // Share mode 0 keeps others from opening the file while this handle lives. It is declared
    // after the folder, so it is closed before the folder is removed.
    UniqueFile probe(::CreateFileW((spaced / L".tpttool_write_test").c_str(), GENERIC_WRITE, 0,
                                   nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(probe);
    // A copy that writes its arguments to a file beside itself stands in for the updater. The
    // spaces in its name and folder show whether the relaunch quotes its paths properly.
    std::wstring echo = spaced / L"Update copy.exe";
    ASSERT_TRUE(::CopyFileW(UnixToWindows(TPT_ARGS_ECHO_EXE).c_str(), echo.c_str(), FALSE));
    WorkerRun run = Run(true);
    run.options.appPath = app;
    run.options.selfPath = echo;
    run.options.isElevated = []() noexcept { return false; };
    WorkerResult r = RunWorker(run);
    ASSERT_TRUE(r.finished);
    EXPECT_TRUE(r.windowClosed);
    // The first copy hands over and closes its window without reaching an end state, so the phase
    // stays Working.
    EXPECT_EQ(r.status.phase, UpdatePhase::Working);
    EXPECT_EQ(r.status.message, L"需要管理员权限，正在重新启动…");
    std::wstring argsFile = echo + L".args";
    ASSERT_TRUE(WaitUntil([&] { return FileExists(argsFile); }))
        << "the relaunched copy did not start";
    auto bytes = ReadBytes(argsFile);
    std::wstring record(reinterpret_cast<const wchar_t*>(bytes.data()),
                        bytes.size() / sizeof(wchar_t));
    // Each argument ends with a zero character. The zeros are added as single characters because a
    // string literal would be cut off at the first one.
    std::wstring expected = std::wstring(L"--yes") + L'\0' + L"--url" + L'\0' +
                            run.options.baseUrl + L'\0' + L"--app" + L'\0' + app + L'\0';
    EXPECT_EQ(record, expected) << Utf8(record);
    // ExpectUntouched does not fit here, since this program lies in a folder of its own. The
    // relaunched copy does no update, so the file must be the old one.
    EXPECT_TRUE(ReadBytes(app) == oldProgram);
    EXPECT_FALSE(ProgramWasRequested());
}

}  // namespace
}  // namespace tpt

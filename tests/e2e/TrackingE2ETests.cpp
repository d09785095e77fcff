// The real TamberPptTool.exe from outside: its one-shot switches, the single
// instance, taking up a fake slide show, the automation reads it drives, and
// its end through the control window.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "PageLabels.h"
#include "ToolHarness.h"
#include "support/AppData.h"
#include "support/FakeShow.h"
#include "support/MessageBoxes.h"
#include "support/Screenshot.h"
#include "support/TestPaths.h"
#include "support/Wait.h"

namespace tpt::test {
namespace {

using namespace std::chrono_literals;

// Short form for streaming wide strings into gtest's narrow failure messages.
std::string N(const std::wstring& s) {
    return Narrow(s);
}

// A one-shot start: the message box it shows (answered here) and its exit code.
struct OneShot {
    std::wstring title;
    std::wstring text;
    // Stays empty when the process could not be started or had not ended within 20 s, so a
    // comparison with a number then fails.
    std::optional<DWORD> exitCode;
};

// The box is answered before the exit is awaited, because the program cannot go on until its box
// is closed. A failed start gives back an empty result, which the caller's own expectations then
// report.
OneShot RunOneShot(const std::vector<std::wstring>& args, const std::wstring& appData) {
    OneShot result;
    auto run = ToolRun::Start(args, appData);
    if (!run)
        return result;
    // Without a box in 20 s the title and text stay empty, but the exit is still awaited, so a
    // silent exit can be told from a hang.
    if (auto box = WaitForMessageBox(run->Id(), 20000)) {
        result.title = box->title;
        result.text = box->text;
        PressOk(box->window);
    }
    if (run->Process().WaitForExit(20s))
        result.exitCode = run->Process().ExitCode();
    return result;
}

// The Run value is reached without naming a profile folder, so a temporary profile does not
// isolate it. Deleting it on both sides keeps one test's autostart entry from being seen by the
// next.
class TrackingE2E : public testing::Test {
  protected:
    void SetUp() override { DeleteRunValue(); }
    void TearDown() override { DeleteRunValue(); }
};

TEST_F(TrackingE2E, OneShotSwitchesReportSaveAndExit) {
    // All the starts below share this profile, and the ini checks rely on their order: the key
    // mode must still be unset while bad values are tried, then becomes 1, then 0.
    const TempFolder profile(L"tpt-e2e-oneshot");
    const std::wstring& appData = profile.Path();
    auto ini = [&](const wchar_t* section, const wchar_t* key) {
        return ReadIni(ConfigIniPath(appData), section, key);
    };

    // Upper case and a second switch at once: --HELP has to be recognised in any case and win over
    // --autostart, which would otherwise write the Run value.
    OneShot help = RunOneShot({L"--HELP", L"--autostart"}, appData);
    EXPECT_EQ(help.exitCode, 0u);
    EXPECT_EQ(help.title, L"Tamber PPT tool");
    // rfind from position 0 can match only at the start, so this is a "begins with" test.
    EXPECT_EQ(help.text.rfind(L"Tamber PPT tool", 0), 0u) << N(help.text);
    EXPECT_NE(help.text.find(L"--settings"), std::wstring::npos);
    EXPECT_FALSE(ReadRunValue()) << "--help must leave autostart alone";

    OneShot on = RunOneShot({L"--autostart"}, appData);
    EXPECT_EQ(on.exitCode, 0u);
    EXPECT_EQ(on.text, L"已设为开机自动启动");
    auto value = ReadRunValue();
    ASSERT_TRUE(value);
    // The Run value is a command line, so the path is expected in quotes; a folder name with
    // spaces would otherwise split it.
    EXPECT_EQ(*value, L"\"" + ToolExePath() + L"\"");
    EXPECT_FALSE(ini(L"ui", L"autostart")) << "the switch does not record the choice";

    OneShot off = RunOneShot({L"--no-autostart"}, appData);
    EXPECT_EQ(off.exitCode, 0u);
    EXPECT_EQ(off.text, L"已取消开机自动启动");
    EXPECT_FALSE(ReadRunValue());

    // Bad --keymode values: the message, exit 2 and no saved key mode.
    const std::vector<std::vector<std::wstring>> bad = {
        {L"--keymode"}, {L"--keymode", L"SendInput"}, {L"--keymode", L"foo"}};
    // A missing value, a wrongly cased one and an unknown word. "SendInput" is refused although
    // --HELP is accepted: switches ignore case, their values do not.
    for (const auto& args : bad) {
        OneShot r = RunOneShot(args, appData);
        EXPECT_EQ(r.exitCode, 2u) << N(args.back());
        EXPECT_EQ(r.text, L"--keymode 需要跟 sendinput 或 postmessage");
        EXPECT_FALSE(ini(L"page", L"keymode"));
    }

    // Given twice, the first --keymode counts: the message names postmessage and the ini holds 1.
    // Had the last one won, it would hold 0.
    OneShot post = RunOneShot({L"--keymode", L"postmessage", L"--keymode", L"sendinput"}, appData);
    EXPECT_EQ(post.exitCode, 0u);
    EXPECT_EQ(post.text, L"翻页按键方式已设为 postmessage");
    EXPECT_EQ(ini(L"page", L"keymode"), std::wstring(L"1"));
    // The first load of a fresh profile switched autostart on and recorded it.
    EXPECT_EQ(ini(L"ui", L"autostart"), std::wstring(L"1"));

    // The profile holds 1 from the start before, so reading 0 proves that a saved mode is
    // overwritten.
    OneShot send = RunOneShot({L"--keymode", L"sendinput"}, appData);
    EXPECT_EQ(send.exitCode, 0u);
    EXPECT_EQ(ini(L"page", L"keymode"), std::wstring(L"0"));
}

TEST_F(TrackingE2E, SecondStartExitsAtOnceAndWmCloseEndsTheResidentCopy) {
    auto resident = ToolRun::Start({});
    ASSERT_TRUE(resident);
    ASSERT_TRUE(resident->ControlWindow()) << "no control window";
    // The first resident start of a fresh profile registers autostart.
    EXPECT_TRUE(WaitUntil([&] { return resident->Ini(L"ui", L"autostart").has_value(); }, 15s));

    // Same profile and an extra switch: the hidden canvas checked below shows that the resident
    // copy did not act on the switch either.
    auto second = ToolRun::Start({L"--force"}, resident->AppData());
    ASSERT_TRUE(second);
    // The resident copy is looked at only after the second one has ended, when that start can no
    // longer change anything.
    ASSERT_TRUE(second->Process().WaitForExit(15s));
    EXPECT_EQ(second->Process().ExitCode(), 0u);
    EXPECT_TRUE(resident->Process().Running());
    EXPECT_FALSE(resident->CanvasVisible()) << "the second start changed the resident copy";

    EXPECT_TRUE(resident->CloseByControlWindow());
}

TEST_F(TrackingE2E, DetectionTakesUpOnlyBorderlessFullMonitorShowsOfPresentationPrograms) {
    auto tool = ToolRun::Start({});
    ASSERT_TRUE(tool);
    ASSERT_TRUE(tool->ControlWindow());

    struct Case {
        const char* what;
        FakeShowOptions options;
        bool takenUp;
    };
    std::vector<Case> cases;
    // Each case begins with fresh default options and tweak changes only what sets it apart, so a
    // case states just its difference from a plain show.
    auto add = [&](const char* what, const wchar_t* image, bool takenUp, auto tweak) {
        FakeShowOptions o;
        o.image = image;
        tweak(o);
        cases.push_back({what, o, takenUp});
    };
    add("captioned editing window", L"powerpnt.exe", false, [](auto& o) { o.captioned = true; });
    // With the "1 px inside" case this brackets the tolerance: 1 px off on every side is taken up,
    // 3 px off on one side is not. An offset of 2 px is left open.
    add("3 px narrower", L"powerpnt.exe", false, [](auto& o) { o.adjust = RECT{0, 0, -3, 0}; });
    add("another program", L"videoplayer.exe", false, [](auto&) {});
    add("1 px inside on every side", L"powerpnt.exe", true, [](auto& o) {
        o.adjust = RECT{1, 1, -1, -1};
    });
    add("powerpnt.exe", L"powerpnt.exe", true, [](auto&) {});
    add("wpp.exe", L"wpp.exe", true, [](auto&) {});
    add("wppview.exe", L"wppview.exe", true, [](auto&) {});
    add("wps.exe", L"wps.exe", true, [](auto&) {});
    // Names differing only in case mean the same file in one Windows folder, so the upper-case
    // image sits in a subfolder.
    add("POWERPNT.EXE", L"upper\\POWERPNT.EXE", true, [](auto&) {});

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::wstring error;
        auto show = FakeShow::Start(c.options, &error);
        ASSERT_TRUE(show) << N(error);
        // Taken once the fake is up, so the printed time leaves out its launch. The figure is only
        // information; the limit is the 15 s wait.
        const auto started = std::chrono::steady_clock::now();
        if (c.takenUp) {
            EXPECT_TRUE(tool->WaitForOverlays(true, 15s));
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - started);
            std::printf("  %s taken up after %lld ms\n", c.what,
                        static_cast<long long>(ms.count()));
        } else {
            // Several detection ticks pass without the overlays appearing.
            EXPECT_FALSE(WaitUntil([&] { return tool->CanvasVisible(); }, 1200ms));
        }
        EXPECT_TRUE(show->End());
        if (c.takenUp) {
            // One tool serves all the cases, so the overlays must be gone before the next one;
            // left up, they would make a refused case look taken up.
            EXPECT_TRUE(tool->WaitForOverlays(false, 15s)) << "not hidden after the show";
        }
    }
    EXPECT_TRUE(tool->CloseByControlWindow());
}

TEST_F(TrackingE2E, PollerReadsOnlyWhileAShowIsTracked) {
    auto tool = ToolRun::Start({});
    ASSERT_TRUE(tool);
    ASSERT_TRUE(tool->ControlWindow());

    // An editing window with automation: nothing is tracked, nothing is read.
    FakeShowOptions editing;
    editing.captioned = true;
    editing.progId = L"PowerPoint.Application";
    std::wstring error;
    auto idle = FakeShow::Start(editing, &error);
    ASSERT_TRUE(idle) << N(error);
    // Reads() is called without a name here, so the check is not limited to CurrentShowPosition.
    EXPECT_FALSE(WaitUntil([&] { return !idle->Reads().empty(); }, 1500ms));
    // This program has to be gone before the next fake starts under the same program id, so that
    // the tool's reads can only go to the show.
    ASSERT_TRUE(idle->End());

    FakeShowOptions o;
    o.progId = L"PowerPoint.Application";
    o.slides = 12;
    o.start = 3;
    o.noEvents = true;  // the reads' own rhythm: a program followed by events is read every 2 s
    auto show = FakeShow::Start(o, &error);
    ASSERT_TRUE(show) << N(error);
    ASSERT_TRUE(tool->WaitForOverlays(true, 15s));
    // Six entries give five intervals, about 2 s at a 400 ms rhythm, well inside the limit. It
    // also keeps the divisor of the mean above zero.
    ASSERT_TRUE(WaitUntil([&] { return show->Reads("CurrentShowPosition").size() >= 6; }, 10s));
    // One copy of the log, so the count and the ticks stay fixed while the tool goes on reading.
    auto polls = show->Reads("CurrentShowPosition");
    std::printf("  intervals between reads (ms):");
    uint64_t total = 0;
    for (size_t i = 1; i < polls.size(); ++i) {
        std::printf(" %llu", static_cast<unsigned long long>(polls[i].tick - polls[i - 1].tick));
        total += polls[i].tick - polls[i - 1].tick;
    }
    std::printf("\n");
    // The intervals add up to last tick minus first: six reads over 2000 ms give 2000 / 5 = 400. A
    // single short interval does not fail the test, and a slow machine only raises the mean.
    const double mean = static_cast<double>(total) / static_cast<double>(polls.size() - 1);
    EXPECT_GT(mean, 300.0) << "reads come far faster than the 400 ms rhythm";

    ASSERT_TRUE(show->End());
    ASSERT_TRUE(tool->WaitForOverlays(false, 15s));
    EXPECT_TRUE(tool->CloseByControlWindow());
}

// The tool follows the show by its program's events: a page turned in the
// show is told by the event, read, and then on the page bars, in that order.
TEST_F(TrackingE2E, APageTurnedInTheShowIsReadOnItsEvent) {
    FakeShowOptions o;
    o.progId = L"PowerPoint.Application";
    o.slides = 12;
    o.start = 3;
    std::unique_ptr<FakeShow> show;
    std::unique_ptr<ToolRun> tool;
    OverlayBars bars;
    const std::wstring failed = StartShowAndTool(o, &show, &tool, &bars);
    ASSERT_TRUE(failed.empty()) << N(failed);
    // An event reaches only sinks already advised. A key sent earlier could turn the page
    // unannounced, and the wait below would then not be about the event.
    ASSERT_TRUE(show->WaitForSinks(1, 20s)) << "the tool did not advise the show's program";
    const RECT canvas = WindowRectOf(tool->Canvas());
    ReferencePageBar reference(canvas.bottom - canvas.top, 96);
    ASSERT_TRUE(reference.ok());
    const std::vector<HWND> pageBars = {bars.left, bars.right};
    // Both bars must show the start page, 3 of 12, before the key is sent, so that the later 4 can
    // only come from the turn.
    ASSERT_TRUE(WaitUntil([&] { return LabelsRead(pageBars, reference, 3, 12); }, 15s));

    show->PostKey(VK_NEXT);  // the presenter's clicker
    ASSERT_TRUE(WaitUntil([&] { return LabelsRead(pageBars, reference, 4, 12); }, 15s));
    // GetTickCount64 counts from system start, so its values compare across processes. This one is
    // taken after the label was seen, so it can be later than the label's real appearance, not
    // earlier.
    const uint64_t labelTick = ::GetTickCount64();
    // 0 means "not found yet"; the loop keeps the first matching event and ignores later ones.
    uint64_t eventTick = 0;
    for (const auto& r : show->Reads("event"))
        if (r.note == std::to_string(kFakeSlideShowNextSlide) && eventTick == 0)
            eventTick = r.tick;
    ASSERT_NE(eventTick, 0u) << "the fake sent no slide event";
    // An empty note marks the beginning of a read. The first one not older than the event is kept:
    // with the event at 1000 and reads at 900, 1010 and 1400, that is 1010.
    uint64_t readTick = 0;
    for (const auto& r : show->Reads("CurrentShowPosition"))
        if (r.note.empty() && r.tick >= eventTick && readTick == 0)
            readTick = r.tick;
    ASSERT_NE(readTick, 0u) << "no read after the event";
    EXPECT_LE(readTick, labelTick) << "the label came before the read";
    std::printf("  event to read %llu ms, read to label seen %llu ms\n",
                static_cast<unsigned long long>(readTick - eventTick),
                static_cast<unsigned long long>(labelTick - readTick));
    ASSERT_TRUE(show->End());
    ASSERT_TRUE(tool->WaitForOverlays(false, 15s));
    EXPECT_TRUE(tool->CloseByControlWindow());
}

// A custom show, a range or hidden slides: the page bars count the show's
// slides, not the deck's (第 1/5 页 on the first of five of a 20-slide deck).
TEST_F(TrackingE2E, ThePageBarsCountTheSlidesOfTheShow) {
    struct Case {
        const char* what;
        FakeShowOptions options;
        int count;
    };
    std::vector<Case> cases;
    {
        FakeShowOptions o;
        o.slides = 20;
        o.customShow = L"Five";
        // Five ids, not in ascending order; the expected total is the length of this list.
        o.slideIds = {260, 258, 265, 270, 275};
        cases.push_back({"a custom show of five of twenty", o, 5});
    }
    {
        FakeShowOptions o;
        o.slides = 20;
        // Both ends count: 10 - 3 + 1 = 8 slides, less the hidden one makes 7.
        o.rangeStart = 3;
        o.rangeEnd = 10;
        o.hiddenSlides = {5};
        cases.push_back({"slides 3 to 10 of twenty, slide 5 hidden", o, 7});
    }
    {
        FakeShowOptions o;
        o.slides = 10;
        o.hiddenSlides = {2, 4};
        cases.push_back({"ten slides, two hidden", o, 8});
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.options.progId = L"PowerPoint.Application";
        // Show and tool are new for each case, so no count from the case before can still be on
        // the bars.
        std::unique_ptr<FakeShow> show;
        std::unique_ptr<ToolRun> tool;
        OverlayBars bars;
        const std::wstring error = StartShowAndTool(c.options, &show, &tool, &bars);
        ASSERT_TRUE(error.empty()) << N(error);
        // The show window's rectangle serves as the monitor's, which holds because none of these
        // cases sets captioned or adjust.
        const RECT monitor = WindowRectOf(show->Window());
        ReferencePageBar reference(monitor.bottom - monitor.top, 96);
        ASSERT_TRUE(reference.ok());
        EXPECT_TRUE(WaitUntil(
            [&] {
                return LabelsRead({bars.left, bars.right}, reference, 1, c.count);
            },
            20s))
            << "the page bars do not read 1 of " << c.count;
        // The tool is closed while the show is still up, so its exit is also checked with a show
        // being tracked.
        EXPECT_TRUE(tool->CloseByControlWindow());
        EXPECT_TRUE(show->End());
    }
}

TEST_F(TrackingE2E, ShutdownWaitsForAReadInProgress) {
    auto tool = ToolRun::Start({});
    ASSERT_TRUE(tool);
    ASSERT_TRUE(tool->ControlWindow());
    FakeShowOptions o;
    o.progId = L"PowerPoint.Application";
    // Stretches the reads, so that one can be caught in progress and the close falls inside it.
    o.blockMs = 1500;
    std::wstring error;
    auto show = FakeShow::Start(o, &error);
    ASSERT_TRUE(show) << N(error);
    ASSERT_TRUE(tool->WaitForOverlays(true, 15s));
    // Close while a blocked read of the position is in progress: the tool
    // ends with 0, and only after that read has returned.
    auto inProgress = [&] {
        // A read logs an empty note when it begins and "done" when it returns, so three begun and
        // two done mean one is still open.
        size_t begun = 0, done = 0;
        for (const auto& r : show->Reads("CurrentShowPosition")) {
            if (r.note.empty())
                ++begun;
            if (r.note == "done")
                ++done;
        }
        return begun > done;
    };
    ASSERT_TRUE(WaitUntil(inProgress, 10s));
    EXPECT_TRUE(tool->CloseByControlWindow(30s));
    // Taken before the wait below; taken after it, the time would be late enough to let an early
    // exit pass.
    const uint64_t exitedAt = ::GetTickCount64();
    // Had the tool ended too early, the fake would still finish its read later. Waiting for that
    // entry gives a tick after exitedAt, and the comparison below fails as it should.
    ASSERT_TRUE(WaitUntil([&] { return !inProgress(); }, 15s));
    auto reads = show->Reads("CurrentShowPosition");
    ASSERT_FALSE(reads.empty());
    EXPECT_EQ(reads.back().note, "done");
    EXPECT_LE(reads.back().tick, exitedAt) << "the tool ended before its read returned";
    EXPECT_TRUE(show->End());
}

}  // namespace
}  // namespace tpt::test

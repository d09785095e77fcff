// Automation reads against the fake presentation program's object model,
// registered under the presentation programs' ProgIDs.

#include "tool/show/PresentationAutomation.h"
#include "tool/show/PresentationPoller.h"
#include "tool/show/ShowEvents.h"

#include "support/FakeShow.h"
#include "support/TestPaths.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace std::chrono_literals;

namespace tpt {
namespace {

using test::FakeShow;
using test::FakeShowOptions;
using Position = std::pair<int, int>;

constexpr const wchar_t* kProgIds[] = {L"PowerPoint.Application", L"KWPP.Application",
                                       L"WPP.Application", L"wpp.Application"};

class PollerTest : public testing::Test {
  protected:
    void SetUp() override {
        // A registration left by a killed fake would only make reads fail; remove it.
        for (auto progId : kProgIds)
            test::RemoveProgIdRegistration(progId);
    }

    std::unique_ptr<FakeShow> Start(FakeShowOptions options) {
        options.hidden = true;  // automation only; keeps the screen free
        std::wstring error;
        auto show = FakeShow::Start(options, &error);
        EXPECT_TRUE(show) << test::Narrow(error);
        return show;
    }

    static FakeShowOptions Options(const wchar_t* progId, int start = 3, int slides = 12) {
        FakeShowOptions o;
        o.progId = progId;
        o.start = start;
        o.slides = slides;
        return o;
    }

    // Every read of the fake took the argument forms it accepts.
    static void ExpectNoRejectedCalls(const FakeShow& show) {
        for (const auto& read : show.Reads()) {
            EXPECT_EQ(read.note.rfind("rejected", 0), std::string::npos)
                << read.member << " " << read.note;
        }
    }

    ScopedCoInit apartment_{COINIT_APARTMENTTHREADED};
};

// Reports of a running poller, taken on the poller thread.
class ReportLog {
  public:
    void Add(const PositionReport& r) {
        std::lock_guard lock(mutex_);
        reports_.push_back({r.position, r.count});
        generations_.push_back(r.generation);
        ticks_.push_back(::GetTickCount64());
    }
    std::vector<Position> Reports() const {
        std::lock_guard lock(mutex_);
        return reports_;
    }
    std::vector<uint32_t> Generations() const {
        std::lock_guard lock(mutex_);
        return generations_;
    }
    std::vector<unsigned long long> Ticks() const {
        std::lock_guard lock(mutex_);
        return ticks_;
    }
    size_t Size() const { return Reports().size(); }

  private:
    mutable std::mutex mutex_;
    std::vector<Position> reports_;
    std::vector<uint32_t> generations_;
    std::vector<unsigned long long> ticks_;
};

class ProgIdTest : public PollerTest, public testing::WithParamInterface<const wchar_t*> {};

TEST_P(ProgIdTest, ReadsLivePositionAndCount) {
    auto show = Start(Options(GetParam()));
    ASSERT_TRUE(show);
    EXPECT_EQ(ReadSlidePosition(), Position(3, 12));
    // The values are read afresh each time.
    ::PostMessageW(show->Window(), WM_KEYDOWN, VK_NEXT, 0);
    EXPECT_TRUE(test::WaitUntil([] { return ReadSlidePosition() == Position(4, 12); }, 5s));
    ExpectNoRejectedCalls(*show);
    EXPECT_TRUE(show->Reads("unknown-name").empty());
    EXPECT_FALSE(show->Reads("Item").empty());
}

INSTANTIATE_TEST_SUITE_P(ProgIds, ProgIdTest, testing::ValuesIn(kProgIds));

TEST_F(PollerTest, NoPresentationProgramReadsNothing) {
    EXPECT_EQ(ReadSlidePosition(), Position(0, 0));
    const AutomationFailure failure = ReadShow(nullptr).failure;
    EXPECT_EQ(failure.step, AutomationStep::Application);
    EXPECT_TRUE(FAILED(failure.result)) << std::hex << failure.result;
}

TEST_F(PollerTest, PartialAnswersLeaveTheirFieldAtZero) {
    struct Case {
        const char* what;
        bool noShow, noSlides, positionI2;
        Position expected;
        AutomationFailure failure;  // the first step that failed and why
    } cases[] = {
        {"running without a show: no show window",
         true,
         false,
         false,
         {0, 0},
         {AutomationStep::ShowWindow, S_FALSE}},
        {"no Slides member",
         false,
         true,
         false,
         {3, 0},
         {AutomationStep::Count, DISP_E_UNKNOWNNAME}},
        {"position as VT_I2",
         false,
         false,
         true,
         {0, 12},
         {AutomationStep::Position, DISP_E_TYPEMISMATCH}},
    };
    for (const auto& c : cases) {
        auto options = Options(L"PowerPoint.Application");
        options.noShow = c.noShow;
        options.noSlides = c.noSlides;
        options.positionI2 = c.positionI2;
        auto show = Start(options);
        ASSERT_TRUE(show) << c.what;
        EXPECT_EQ(ReadSlidePosition(), c.expected) << c.what;
        const AutomationFailure failure = ReadShow(nullptr).failure;
        EXPECT_EQ(failure.step, c.failure.step) << c.what;
        EXPECT_EQ(failure.result, c.failure.result) << c.what << std::hex << failure.result;
        ExpectNoRejectedCalls(*show);
        if (c.noShow) {
            // The collection says it is empty; nothing of a show is asked for.
            EXPECT_FALSE(show->Reads("Count").empty());
            EXPECT_TRUE(show->Reads("Item").empty());
            EXPECT_TRUE(show->Reads("View").empty());
        }
        EXPECT_TRUE(show->End()) << c.what;
    }
}

TEST_F(PollerTest, PowerPointIsAskedBeforeWpsPresentation) {
    auto options = Options(L"PowerPoint.Application");
    options.noShow = true;
    auto powerPoint = Start(options);
    auto wps = Start(Options(L"KWPP.Application", 5, 20));
    ASSERT_TRUE(powerPoint && wps);
    // PowerPoint exists but shows nothing: WPS Presentation is not asked.
    EXPECT_EQ(ReadSlidePosition(), Position(0, 0));
    EXPECT_FALSE(powerPoint->Reads("SlideShowWindows").empty());
    EXPECT_TRUE(wps->Reads().empty());
    // Once PowerPoint has quit, the next ProgID answers.
    EXPECT_TRUE(powerPoint->End());
    EXPECT_FALSE(test::ProgIdRegistered(L"PowerPoint.Application"));
    EXPECT_EQ(ReadSlidePosition(), Position(5, 20));
}

// Two presentation programs running: with the show window the overlays follow,
// the program that shows it is read, however it can be reached.
TEST_F(PollerTest, TheProgramShowingTheTrackedWindowGivesThePage) {
    struct Case {
        const char* what;
        const wchar_t* image;
        const wchar_t* progId;
        bool inRunningObjectTable;
        bool classObject;
        bool trackTheShowWindow;  // else another window of its process
    } cases[] = {
        {"WPS by its ProgID", L"wps.exe", L"KWPP.Application", true, false, true},
        {"only in the running-object table", L"wpp.exe", L"TptFakeOther.Application", true, false,
         true},
        {"a PowerPoint not yet in the table, by its class", L"powerpnt.exe",
         L"PowerPoint.Application", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool secondPowerPoint = std::wstring(c.progId) == L"PowerPoint.Application";
        // Another program that answers first and shows nothing.
        auto idle = Options(secondPowerPoint ? L"KWPP.Application" : L"PowerPoint.Application");
        idle.noShow = true;
        auto editing = Start(idle);
        auto options = Options(c.progId, 5, 20);
        options.image = c.image;
        options.noRunningObjectTable = !c.inRunningObjectTable;
        options.classObject = c.classObject;
        auto showing = Start(options);
        ASSERT_TRUE(editing && showing);

        const ShowReading reading = ReadShow(showing->Window());
        EXPECT_EQ(reading.position, 5);
        EXPECT_EQ(reading.count, 20);
        EXPECT_EQ(reading.window, showing->Window());
        EXPECT_EQ(reading.presentationName, L"Fake Deck.pptx");
        ExpectNoRejectedCalls(*showing);
        // Without a window to match, the first program that answers is read.
        EXPECT_EQ(ReadSlidePosition(), Position(0, 0));
        EXPECT_TRUE(showing->End());
        EXPECT_TRUE(editing->End());
    }
}

TEST_F(PollerTest, AWindowOfTheShowsProcessFindsItsProgram) {
    auto options = Options(L"KWPP.Application", 7, 9);
    options.image = L"wps.exe";
    options.secondWindowAfterMs = 0;  // its presenter view, which automation does not name
    auto show = Start(options);
    ASSERT_TRUE(show);
    HWND presenterView = nullptr;
    ASSERT_TRUE(test::WaitUntil(
        [&] {
            presenterView = ::FindWindowW(test::kFakeShowSecondClass, nullptr);
            return presenterView != nullptr;
        },
        10s));
    const ShowReading reading = ReadShow(presenterView);
    EXPECT_EQ(reading.position, 7);
    EXPECT_EQ(reading.window, show->Window()) << "the audience's window is named";
}

TEST(AutomationWindow, MatchingPrefersTheWindowThenItsProcess) {
    HWND tracked = reinterpret_cast<HWND>(0x1234);
    HWND other = reinterpret_cast<HWND>(0x5678);
    const std::vector<OfferedShowWindow> offered = {
        {0, other, 11}, {1, nullptr, 0}, {2, other, 22}, {3, tracked, 22}};
    EXPECT_EQ(MatchTrackedShow(offered, tracked, 22), std::optional<size_t>(3));
    EXPECT_EQ(MatchTrackedShow(offered, other, 22), std::optional<size_t>(0));
    EXPECT_EQ(MatchTrackedShow(offered, reinterpret_cast<HWND>(0x9), 22), std::optional<size_t>(2));
    EXPECT_EQ(MatchTrackedShow(offered, reinterpret_cast<HWND>(0x9), 33), std::nullopt);
    EXPECT_EQ(MatchTrackedShow(offered, nullptr, 22), std::nullopt);
    // The handle as automation gives it: 32 bits, extended by sign.
    EXPECT_EQ(WindowFromAutomation(0x0003004E), reinterpret_cast<HWND>(0x3004E));
    EXPECT_EQ(WindowFromAutomation(-2), reinterpret_cast<HWND>(static_cast<intptr_t>(-2)));
}

// An object of another kind in the running-object table: it counts how often
// it is asked for a member.
class OtherObject : public IDispatch {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) noexcept override {
        if (riid == IID_IUnknown || riid == IID_IDispatch) {
            *object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() noexcept override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() noexcept override { return --references; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) noexcept override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) noexcept override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID,
                                            DISPID*) noexcept override {
        ++askedForNames;
        return answer;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) noexcept override {
        return DISP_E_MEMBERNOTFOUND;
    }
    ULONG references = 1;
    int askedForNames = 0;
    HRESULT answer = DISP_E_UNKNOWNNAME;
};

// The running-object table is listed only when the ProgIDs' programs do not
// show the tracked window; an entry that is not a presentation program is asked
// once, one that is busy now again at the next read.
TEST_F(PollerTest, EntriesOfTheRunningObjectTableAreAskedOnlyAsNeeded) {
    const struct {
        const char* what;
        const wchar_t* showsProgId;
        HRESULT otherAnswers;
        int asked;  // in three reads
    } cases[] = {
        {"the show found by its ProgID", L"KWPP.Application", DISP_E_UNKNOWNNAME, 0},
        {"another kind of object", L"TptFakeOther.Application", DISP_E_UNKNOWNNAME, 1},
        {"a busy program", L"TptFakeOther.Application", RPC_E_CALL_REJECTED, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto show = Start(Options(c.showsProgId, 2, 5));
        ASSERT_TRUE(show);
        OtherObject other;
        other.answer = c.otherAnswers;
        const CLSID someClass = {
            0x5d1c3a4e, 0x2b1f, 0x4c8e, {0x9a, 0x61, 0x0d, 0x7e, 0x42, 0x13, 0x88, 0x2f}};
        DWORD cookie = 0;
        ASSERT_HRESULT_SUCCEEDED(
            ::RegisterActiveObject(&other, someClass, ACTIVEOBJECT_WEAK, &cookie));
        AutomationMemory memory;
        for (int read = 0; read < 3; ++read) {
            const ShowReading reading = ReadShow(show->Window(), &memory);
            EXPECT_EQ(reading.position, 2);
        }
        ::RevokeActiveObject(cookie, nullptr);
        EXPECT_EQ(other.askedForNames, c.asked);
        EXPECT_TRUE(show->End());
    }
}

// A PowerPoint show whose program is out of reach (on Windows: run as
// administrator, so COM starts another instance for the class). The instance
// the class gives here is another fake that shows nothing: it is asked once,
// once more after a while, and then no more for that window.
TEST_F(PollerTest, CreatingTheClassInVainIsNotRepeatedAtEveryRead) {
    auto unreachable = Options(L"TptFakeUnreachable.Application", 4, 9);
    unreachable.noRunningObjectTable = true;
    auto show = Start(unreachable);
    auto other = Options(L"PowerPoint.Application");
    other.image = L"wpp.exe";
    other.noShow = true;
    other.noRunningObjectTable = true;
    other.classObject = true;
    auto instance = Start(other);
    ASSERT_TRUE(show && instance);

    AutomationMemory memory;
    const uint64_t start = 1000000;
    for (uint64_t now : {start, start + 400, start + 800, start + 9000}) {
        const ShowReading reading = ReadShow(show->Window(), &memory, now);
        EXPECT_EQ(reading.position, 0);
    }
    EXPECT_EQ(instance->Reads("SlideShowWindows").size(), 1u) << "the class created at every read";
    ReadShow(show->Window(), &memory, start + AutomationMemory::kCreationRetryMs);
    EXPECT_EQ(instance->Reads("SlideShowWindows").size(), 2u) << "never asked again";
    for (uint64_t later : {2, 3, 10, 60})
        ReadShow(show->Window(), &memory, start + later * AutomationMemory::kCreationRetryMs);
    EXPECT_EQ(instance->Reads("SlideShowWindows").size(), 2u) << "asked on and on";
    // Another tracked window is asked at once.
    AutomationMemory fresh;
    ReadShow(show->Window(), &fresh, start + 400);
    EXPECT_EQ(instance->Reads("SlideShowWindows").size(), 3u);
}

// COM gives a thread that calls out a hidden window; a program that sends a
// message to every window waits on it, so the thread must answer between reads.
// Wine gives the poller thread no such window, so one made on the thread at its
// start stands for it; any window Wine does give it is asked as well.
TEST_F(PollerTest, ThePollerThreadAnswersMessagesSentToItsWindows) {
    auto show = Start(Options(L"PowerPoint.Application"));
    ASSERT_TRUE(show);
    ReportLog log;
    PresentationPoller poller;
    poller.onReport = [&](const PositionReport& r) { log.Add(r); };
    poller.onThreadStart = [] {
        ::CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"stands for COM's window", WS_POPUP, 0, 0,
                          0, 0, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    };
    poller.SetEnabled(true);
    poller.Start();
    ASSERT_TRUE(test::WaitUntil([&] { return log.Size() >= 2; }, 15s));
    // Between shows it makes no calls (which would answer what is waiting on
    // the way); it must answer all the same. The show's end undoes the
    // connection to the program's events first.
    poller.SetEnabled(false);
    ASSERT_TRUE(show->WaitForSinks(0, 10s));
    ASSERT_TRUE(test::WaitUntil([&] { return !poller.Enabled(); }, 1s));
    const size_t reads = show->Reads().size();
    ASSERT_FALSE(test::WaitUntil([&] { return show->Reads().size() > reads; }, 900ms));
    const DWORD thread = poller.ThreadId();
    ASSERT_NE(thread, 0u);
    std::vector<HWND> windows;
    for (HWND parent : {static_cast<HWND>(nullptr), HWND_MESSAGE}) {
        for (HWND w = ::FindWindowExW(parent, nullptr, nullptr, nullptr); w;
             w = ::FindWindowExW(parent, w, nullptr, nullptr)) {
            if (::GetWindowThreadProcessId(w, nullptr) == thread)
                windows.push_back(w);
        }
    }
    ASSERT_FALSE(windows.empty()) << "the poller thread has no window to answer with";
    for (HWND w : windows) {
        DWORD_PTR result = 0;
        EXPECT_NE(::SendMessageTimeoutW(w, WM_NULL, 0, 0, SMTO_NORMAL, 3000, &result), 0)
            << "no answer within 3 s from a window of the poller thread";
    }
    poller.Stop();
}

TEST_F(PollerTest, AReportCarriesWhenItsReadBeganAndTheWindowItRead) {
    auto show = Start(Options(L"PowerPoint.Application"));
    ASSERT_TRUE(show);
    std::mutex mutex;
    std::vector<PositionReport> reports;
    PresentationPoller poller;
    poller.onReport = [&](const PositionReport& r) {
        std::lock_guard lock(mutex);
        reports.push_back(r);
    };
    poller.SetTrackedWindow(show->Window());
    const uint64_t before = ::GetTickCount64();
    poller.SetEnabled(true);
    poller.Start();
    ASSERT_TRUE(test::WaitUntil(
        [&] {
            std::lock_guard lock(mutex);
            return !reports.empty();
        },
        15s));
    poller.Stop();
    const uint64_t after = ::GetTickCount64();
    std::lock_guard lock(mutex);
    EXPECT_GE(reports.front().readBegan, before);
    EXPECT_LE(reports.front().readBegan, after);
    EXPECT_EQ(reports.front().window, show->Window());
    EXPECT_EQ(reports.front().position, 3);
}

TEST_F(PollerTest, ReportsEvery400MsOnlyWhileEnabled) {
    auto show = Start(Options(L"PowerPoint.Application"));
    ASSERT_TRUE(show);
    ReportLog log;
    PresentationPoller poller;
    poller.followEvents = false;  // the rhythm of a program followed by reads alone
    poller.onReport = [&](const PositionReport& r) { log.Add(r); };
    poller.Start();
    ASSERT_TRUE(poller.Running());

    // Disabled: not one automation call over three periods.
    EXPECT_FALSE(test::WaitUntil([&] { return !show->Reads().empty() || log.Size() > 0; }, 1300ms));

    poller.SetEnabled(true);
    ASSERT_TRUE(test::WaitUntil([&] { return show->Reads("SlideShowWindows").size() >= 6; }, 15s));
    poller.SetEnabled(false);
    // Let a read in progress finish, then nothing more may come.
    ASSERT_TRUE(test::WaitUntil([&] { return log.Size() >= 6; }, 5s));
    size_t readsWhenDisabled = show->Reads().size();
    size_t reportsWhenDisabled = log.Size();
    EXPECT_FALSE(test::WaitUntil(
        [&] {
            return show->Reads().size() > readsWhenDisabled || log.Size() > reportsWhenDisabled;
        },
        1300ms));

    auto polls = show->Reads("SlideShowWindows");
    std::printf("automation read intervals (ms):");
    for (size_t i = 1; i < polls.size(); ++i) {
        auto interval = polls[i].tick - polls[i - 1].tick;
        std::printf(" %llu", static_cast<unsigned long long>(interval));
        // The wait between reads is 40 slices of 10 ms: never a busy loop.
        EXPECT_GE(interval, 350u);
    }
    std::printf("\n");
    for (const auto& report : log.Reports())
        EXPECT_EQ(report, Position(3, 12));
    ExpectNoRejectedCalls(*show);

    poller.Stop();
    EXPECT_FALSE(poller.Running());
}

TEST_F(PollerTest, ReportsZeroWhenNothingAnswersAndRestartsAfterStop) {
    ReportLog log;
    PresentationPoller poller;
    poller.onReport = [&](const PositionReport& r) { log.Add(r); };
    poller.SetEnabled(true);
    poller.Start();
    poller.Start();  // already running: no second thread
    ASSERT_TRUE(test::WaitUntil([&] { return log.Size() >= 3; }, 10s));
    poller.Stop();
    auto ticks = log.Ticks();
    std::printf("report intervals without a program (ms):");
    for (size_t i = 1; i < ticks.size(); ++i) {
        std::printf(" %llu", ticks[i] - ticks[i - 1]);
        // Two threads would report twice per period.
        EXPECT_GE(ticks[i] - ticks[i - 1], 350u);
    }
    std::printf("\n");
    for (const auto& report : log.Reports())
        EXPECT_EQ(report, Position(0, 0));

    size_t before = log.Size();
    poller.Start();
    EXPECT_TRUE(test::WaitUntil([&] { return log.Size() > before; }, 10s));
}

TEST_F(PollerTest, StopWaitsForABlockedRead) {
    auto options = Options(L"PowerPoint.Application");
    options.blockMs = 1500;
    auto show = Start(options);
    ASSERT_TRUE(show);
    ReportLog log;
    PresentationPoller poller;
    poller.onReport = [&](const PositionReport& r) { log.Add(r); };
    poller.SetEnabled(true);
    poller.Start();
    ASSERT_TRUE(test::WaitUntil([&] { return !show->Reads("CurrentShowPosition").empty(); }, 15s));
    auto started = ::GetTickCount64();
    poller.Stop();
    auto waited = ::GetTickCount64() - started;
    std::printf("Stop waited %llu ms for the blocked read\n", waited);
    EXPECT_FALSE(poller.Running());
    // The read had finished when Stop returned, and its report was delivered.
    bool done = false;
    for (const auto& read : show->Reads("CurrentShowPosition"))
        done |= read.note == "done";
    EXPECT_TRUE(done);
    EXPECT_EQ(log.Reports(), std::vector<Position>{Position(3, 12)});
}

// A read that does not come back is given up at its deadline: Stop then ends
// the thread, and the call left in the program ends harmlessly later.
TEST_F(PollerTest, StopEndsWithinTheReadDeadlineAndTheReadLeftBehindEndsHarmlessly) {
    auto options = Options(L"PowerPoint.Application");
    options.blockMs = 6000;  // a program that stopped answering
    auto show = Start(options);
    ASSERT_TRUE(show);
    // What the left-behind read reports to must outlive the poller.
    auto log = std::make_shared<ReportLog>();
    auto poller = std::make_unique<PresentationPoller>();
    poller->onReport = [log](const PositionReport& r) { log->Add(r); };
    poller->SetGeneration(7);
    poller->SetEnabled(true);
    poller->Start();
    ASSERT_TRUE(test::WaitUntil([&] { return !show->Reads("CurrentShowPosition").empty(); }, 15s));
    const auto started = ::GetTickCount64();
    EXPECT_TRUE(poller->Stop(PresentationPoller::kReadDeadline + 1000ms))
        << "the thread waited beyond the read's deadline";
    const auto waited = ::GetTickCount64() - started;
    std::printf("Stop waited %llu ms for a read that does not come back\n",
                static_cast<unsigned long long>(waited));
    EXPECT_FALSE(poller->Running());
    poller.reset();
    // The read given up was reported as not answered, and nothing else.
    ASSERT_EQ(log->Size(), 1u);
    EXPECT_EQ(log->Reports().front(), Position(0, 0));
    // The call left in the program ends by itself and reports nothing.
    EXPECT_TRUE(test::WaitUntil(
        [&] {
            for (const auto& read : show->Reads("CurrentShowPosition"))
                if (read.note == "done")
                    return true;
            return false;
        },
        15s));
    EXPECT_FALSE(test::WaitUntil([&] { return log->Size() > 1; }, 500ms));
}

// One program that stops answering (asked first, as PowerPoint is) and
// another that shows the tracked window: the held read is given up at its
// deadline, the silent program is left out for a while, and the shown one is
// read and followed page by page.
TEST_F(PollerTest, AProgramThatStopsAnsweringIsLeftOutAndTheShownOneIsRead) {
    auto silent = Options(L"PowerPoint.Application");
    silent.noShow = true;
    auto hanging = Start(silent);
    auto shownOptions = Options(L"KWPP.Application", 5, 20);
    shownOptions.image = L"wps.exe";
    auto shown = Start(shownOptions);
    ASSERT_TRUE(hanging && shown);
    hanging->HoldReads(true);

    std::mutex mutex;
    std::vector<PositionReport> reports;
    auto reportsNow = [&] {
        std::lock_guard lock(mutex);
        return reports;
    };
    auto reported = [&](int position) {
        for (const auto& r : reportsNow())
            if (r.position == position)
                return true;
        return false;
    };
    PresentationPoller poller;
    poller.onReport = [&](const PositionReport& r) {
        std::lock_guard lock(mutex);
        reports.push_back(r);
    };
    poller.SetTrackedWindow(shown->Window());
    poller.SetEnabled(true);
    poller.Start();
    EXPECT_TRUE(test::WaitUntil([&] { return reported(5); }, 20s))
        << "the program that does not answer holds the reads";
    EXPECT_TRUE(hanging->ReadHeld());
    ::PostMessageW(shown->Window(), WM_KEYDOWN, VK_NEXT, 0);
    EXPECT_TRUE(test::WaitUntil([&] { return reported(6); }, 10s)) << "the turn was not read";
    poller.Stop();

    const std::vector<PositionReport> all = reportsNow();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front().failure.step, AutomationStep::Unanswered);
    size_t unanswered = 0;
    for (const auto& r : all)
        unanswered += r.failure.step == AutomationStep::Unanswered;
    EXPECT_EQ(unanswered, 1u) << "the program that did not answer was asked again at once";
    size_t held = 0;
    for (const auto& read : hanging->Reads())
        held += read.note == "held";
    EXPECT_EQ(held, 1u);
    hanging->HoldReads(false);
    EXPECT_TRUE(shown->End());
    EXPECT_TRUE(hanging->End());
}

// The apartment the readers call from stays when they go: the followed
// program still holds the tool's event sink and calls it (its show's end, its
// releases) while readers come and go. Under Wine an apartment whose last
// reference goes under such an incoming call waits for that call for good,
// and every later marshalling in the process (the next reader advising its
// sink) waits behind it.
TEST_F(PollerTest, TheReadersApartmentOutlivesTheReaders) {
    auto show = Start(Options(L"PowerPoint.Application"));
    ASSERT_TRUE(show);
    {
        PresentationPoller poller;
        poller.SetTrackedWindow(show->Window());
        poller.SetEnabled(true);
        poller.Start();
        ASSERT_TRUE(show->WaitForSinks(1, 20s)) << "the followed program was not advised";
        EXPECT_TRUE(poller.Stop());
    }
    // Asked from a thread that never entered an apartment: the process's
    // multithreaded one is there as long as anything keeps it.
    auto apartmentGone = [] {
        HRESULT hr = S_OK;
        std::thread([&hr] {
            APTTYPE type{};
            APTTYPEQUALIFIER qualifier{};
            hr = ::CoGetApartmentType(&type, &qualifier);
        }).join();
        return hr == CO_E_NOTINITIALIZED;
    };
    EXPECT_FALSE(test::WaitUntil(apartmentGone, 3s)) << "the apartment went with its readers";
    EXPECT_TRUE(show->End());
}

// Reports of a running poller with the position each came with.
class Reports {
  public:
    void Add(const PositionReport& r) {
        std::lock_guard lock(mutex_);
        all_.push_back(r);
    }
    std::vector<PositionReport> All() const {
        std::lock_guard lock(mutex_);
        return all_;
    }
    bool Reported(int position) const {
        for (const auto& r : All())
            if (r.position == position)
                return true;
        return false;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<PositionReport> all_;
};

// The ticks of one member's reads in the fake's log.
std::vector<uint64_t> TicksOf(const FakeShow& show, const char* member) {
    std::vector<uint64_t> ticks;
    for (const auto& r : show.Reads(member))
        if (r.note.empty())
            ticks.push_back(r.tick);
    return ticks;
}

// With the program's events, a turn is read at once: the fake logs the event,
// then the read that finds the new slide, with no read of the 2 s rhythm
// between them; between turns the reads come only every 2 s.
TEST_F(PollerTest, TheFollowedProgramsEventsBringTheReadAtOnce) {
    auto show = Start(Options(L"PowerPoint.Application"));
    ASSERT_TRUE(show);
    Reports reports;
    PresentationPoller poller;
    poller.onReport = [&](const PositionReport& r) { reports.Add(r); };
    poller.SetTrackedWindow(show->Window());
    poller.SetEnabled(true);
    poller.Start();
    ASSERT_TRUE(show->WaitForSinks(1, 20s)) << "the followed program was not advised";
    ASSERT_TRUE(test::WaitUntil([&] { return reports.Reported(3); }, 15s));
    // Two reads of the quiet show: 2 s apart.
    const size_t before = TicksOf(*show, "CurrentShowPosition").size();
    ASSERT_TRUE(test::WaitUntil(
        [&] { return TicksOf(*show, "CurrentShowPosition").size() >= before + 2; }, 15s));
    const auto quiet = TicksOf(*show, "CurrentShowPosition");
    const uint64_t quietInterval = quiet[quiet.size() - 1] - quiet[quiet.size() - 2];
    std::printf("reads of a quiet show %llu ms apart\n",
                static_cast<unsigned long long>(quietInterval));
    EXPECT_GE(quietInterval, 1500u) << "the 400 ms reads go on beside the events";

    show->PostKey(VK_NEXT);
    ASSERT_TRUE(show->WaitForEvents(kSlideShowNextSlide, 1, 10s));
    ASSERT_TRUE(test::WaitUntil([&] { return reports.Reported(4); }, 10s));
    poller.Stop();
    // The order in the fake's log: the event, then the read (the first after it).
    uint64_t eventTick = 0;
    for (const auto& r : show->Reads("event"))
        if (r.note == std::to_string(kSlideShowNextSlide))
            eventTick = r.tick;
    ASSERT_NE(eventTick, 0u);
    size_t readsAfter = 0;
    for (uint64_t t : TicksOf(*show, "CurrentShowPosition"))
        readsAfter += t >= eventTick;
    EXPECT_GE(readsAfter, 1u) << "no read after the event";
    EXPECT_FALSE(show->Events().empty());
}

// A followed show is read through the objects kept of it: its view and
// presentation are asked for once, not at every read, and the slide's and the
// presentation's names again only when the position changed or at every fifth
// read.
TEST_F(PollerTest, AKeptShowIsReadThroughTheObjectsKeptOfIt) {
    auto options = Options(L"PowerPoint.Application");
    options.slideIds = {256, 257, 258, 259, 260, 261, 262, 263, 264, 265, 266, 267};
    auto show = Start(options);
    ASSERT_TRUE(show);
    Reports reports;
    PresentationPoller poller;
    poller.followEvents = false;  // reads every 400 ms: several in a short while
    poller.onReport = [&](const PositionReport& r) { reports.Add(r); };
    poller.SetTrackedWindow(show->Window());
    poller.SetEnabled(true);
    poller.Start();
    ASSERT_TRUE(
        test::WaitUntil([&] { return show->Reads("CurrentShowPosition").size() >= 12; }, 20s));
    const size_t reads = show->Reads("CurrentShowPosition").size();
    // The shown slide (the deck's own IDs are read once with the deck).
    const size_t slideIdReads = show->Reads("Slide").size();
    std::printf(
        "%zu position reads: View asked %zu times, Presentation %zu, Slides %zu, "
        "Slide %zu, Name %zu, FullName %zu\n",
        reads, show->Reads("View").size(), show->Reads("Presentation").size(),
        show->Reads("Slides").size(), slideIdReads, show->Reads("Name").size(),
        show->Reads("FullName").size());
    // The read that found the show, and the first read of it kept.
    EXPECT_LE(show->Reads("View").size(), 2u);
    EXPECT_LE(show->Reads("Presentation").size(), 2u);
    EXPECT_LE(show->Reads("Slides").size(), 2u);
    EXPECT_LE(slideIdReads, reads / 2) << "the same slide's ID was read at every read";
    EXPECT_GE(slideIdReads, reads / 6) << "the slide's ID was not read again for a while";
    EXPECT_LE(show->Reads("FullName").size(), reads / 2);
    // A turn: the reads after it name the new slide.
    show->PostKey(VK_NEXT);
    ASSERT_TRUE(test::WaitUntil([&] { return reports.Reported(4); }, 10s));
    const size_t readsAtTurn = show->Reads("CurrentShowPosition").size();
    ASSERT_TRUE(test::WaitUntil(
        [&] { return show->Reads("CurrentShowPosition").size() >= readsAtTurn + 2; }, 10s));
    poller.Stop();
    const std::vector<PositionReport> all = reports.All();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back().position, 4);
    EXPECT_EQ(all.back().slideId, 259);
    size_t third = 0;
    for (const auto& r : all)
        third += r.position == 3 && r.slideId == 258;
    EXPECT_GE(third, 3u) << "the reads before the turn did not name the third slide";
    ExpectNoRejectedCalls(*show);
}

// A program that offers no events, or never sends them: the reads of every
// 400 ms follow the show (after the first turn a read finds without its event).
TEST_F(PollerTest, WithoutEventsThe400MsReadsFollowTheShow) {
    const struct {
        const char* what;
        bool noEvents, silentEvents;
        size_t sinks;
    } cases[] = {
        {"no connection point", true, false, 0},
        {"advised, never called", false, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto options = Options(L"PowerPoint.Application");
        options.noEvents = c.noEvents;
        options.silentEvents = c.silentEvents;
        auto show = Start(options);
        ASSERT_TRUE(show);
        Reports reports;
        PresentationPoller poller;
        poller.onReport = [&](const PositionReport& r) { reports.Add(r); };
        poller.SetTrackedWindow(show->Window());
        poller.SetEnabled(true);
        poller.Start();
        ASSERT_TRUE(test::WaitUntil([&] { return reports.Reported(3); }, 15s));
        EXPECT_TRUE(
            test::WaitUntil([&] { return !show->Reads("Advise").empty() || c.noEvents; }, 5s))
            << "advising was not even tried";
        EXPECT_EQ(show->Sinks(), c.sinks);
        for (int page : {4, 5}) {
            show->PostKey(VK_NEXT);
            EXPECT_TRUE(test::WaitUntil([&] { return reports.Reported(page); }, 10s)) << page;
        }
        // Now the reads come every 400 ms.
        const size_t before = TicksOf(*show, "CurrentShowPosition").size();
        ASSERT_TRUE(test::WaitUntil(
            [&] { return TicksOf(*show, "CurrentShowPosition").size() >= before + 4; }, 15s));
        const auto ticks = TicksOf(*show, "CurrentShowPosition");
        const uint64_t span = ticks.back() - ticks[ticks.size() - 4];
        std::printf("%s: three reads in %llu ms\n", c.what, static_cast<unsigned long long>(span));
        EXPECT_LT(span, 3u * 1500u) << "the reads did not come back to 400 ms";
        EXPECT_TRUE(show->Events().empty());
        poller.Stop();
        EXPECT_TRUE(show->End());
    }
}

// The connection is undone when the show ends (reads disabled), when the
// followed program changes, and when the poller stops.
TEST_F(PollerTest, TheConnectionIsUndoneWhenTheShowEndsOrTheProgramChanges) {
    auto first = Start(Options(L"PowerPoint.Application"));
    auto secondOptions = Options(L"KWPP.Application", 2, 5);
    secondOptions.image = L"wps.exe";
    auto second = Start(secondOptions);
    ASSERT_TRUE(first && second);
    PresentationPoller poller;
    poller.onReport = [](const PositionReport&) {};
    poller.SetTrackedWindow(first->Window());
    poller.SetEnabled(true);
    poller.Start();
    ASSERT_TRUE(first->WaitForSinks(1, 20s));
    poller.SetEnabled(false);
    EXPECT_TRUE(first->WaitForSinks(0, 10s)) << "still advised after the show ended";
    poller.SetEnabled(true);
    ASSERT_TRUE(first->WaitForSinks(1, 20s)) << "not advised again for the next show";
    poller.SetTrackedWindow(second->Window());
    EXPECT_TRUE(second->WaitForSinks(1, 20s)) << "the newly followed program was not advised";
    EXPECT_TRUE(first->WaitForSinks(0, 10s)) << "the program no longer followed kept its sink";
    poller.Stop();
    EXPECT_EQ(second->Sinks(), 0u) << "still advised after the poller stopped";
    EXPECT_TRUE(second->End());
    EXPECT_TRUE(first->End());
}

// A read whose slide is turned between its read of the position and its read
// of the shown slide (the fake turns the show as the second read of the slide
// comes, and as the ones after it for a slide that keeps turning) must not
// pair the old position with the new slide's ID: the position is read again,
// and a read whose slide did not hold still is not told.
TEST_F(PollerTest, AReadThatRacesATurnPairsThePositionWithItsOwnSlide) {
    const struct {
        const char* what;
        int races;                 // reads of the slide that turn the show
        int settled;               // the position told once the turns are over
        std::vector<int> notTold;  // positions no read may tell
    } cases[] = {
        {"one turn between the two reads: the position read again finds it", 1, 4, {}},
        {"the slide turns at every read of it: that read is not told", 3, 6, {4, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto options = Options(L"PowerPoint.Application");
        options.raceSlideRead = 2;
        options.raceSlideReads = c.races;
        auto show = Start(options);
        ASSERT_TRUE(show);
        Reports reports;
        PresentationPoller poller;
        poller.followEvents = false;
        poller.onReport = [&](const PositionReport& r) { reports.Add(r); };
        poller.SetTrackedWindow(show->Window());
        poller.SetEnabled(true);
        poller.Start();
        auto raced = [&] {
            size_t n = 0;
            for (const auto& r : show->Reads("Slide"))
                n += r.note == "raced";
            return n;
        };
        ASSERT_TRUE(test::WaitUntil([&] { return raced() == static_cast<size_t>(c.races); }, 20s))
            << "the turns between the reads did not come";
        ASSERT_TRUE(test::WaitUntil([&] { return reports.Reported(c.settled); }, 10s));
        const size_t settled = reports.All().size();
        ASSERT_TRUE(test::WaitUntil([&] { return reports.All().size() >= settled + 2; }, 10s));
        poller.Stop();
        size_t named = 0;
        for (const auto& r : reports.All()) {
            for (int position : c.notTold)
                EXPECT_NE(r.position, position) << "a read whose slide did not hold still was told";
            if (r.slideId == 0 || r.position == 0)
                continue;
            ++named;
            EXPECT_EQ(r.slideId, test::kFakeFirstSlideId - 1 + r.position)
                << "position " << r.position << " reported with another slide's ID";
        }
        EXPECT_GE(named, 3u);
        EXPECT_TRUE(show->End());
    }
}

// A read that does not come back is given up, and with it the reader's event
// connection: once the call returns, that connection is undone inside the
// program, so that it does not call one more sink at every event.
TEST_F(PollerTest, AReadGivenUpLeavesNoSinkAdvisedBehind) {
    auto show = Start(Options(L"PowerPoint.Application"));
    ASSERT_TRUE(show);
    Reports reports;
    PresentationPoller poller;
    poller.onReport = [&](const PositionReport& r) { reports.Add(r); };
    poller.SetTrackedWindow(show->Window());
    poller.SetEnabled(true);
    poller.Start();
    ASSERT_TRUE(show->WaitForSinks(1, 20s)) << "the followed program was not advised";
    ASSERT_TRUE(test::WaitUntil([&] { return reports.Reported(3); }, 15s));
    auto unanswered = [&] {
        size_t n = 0;
        for (const auto& r : reports.All())
            n += r.failure.step == AutomationStep::Unanswered;
        return n;
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const size_t before = unanswered();
        show->HoldReads(true);
        EXPECT_TRUE(test::WaitUntil([&] { return unanswered() > before; }, 20s))
            << "the held read was not given up";
        show->HoldReads(false);
        const size_t reportsThen = reports.All().size();
        // Read again (once its call came back) and followed again.
        EXPECT_TRUE(test::WaitUntil(
            [&] {
                const auto all = reports.All();
                return all.size() > reportsThen && all.back().position == 3 &&
                       show->Reads("Advise").size() >= static_cast<size_t>(round) + 2;
            },
            40s));
        EXPECT_TRUE(show->WaitForSinks(1, 10s)) << show->Sinks() << " sinks";
    }
    EXPECT_LE(show->MostSinks(), 1u) << "a sink of a given-up read was still advised";
    poller.Stop();
    EXPECT_TRUE(show->WaitForSinks(0, 10s));
}

// A deck of 2,000 slides whose items answer slowly: the deck's slide IDs and
// the hidden slides take far longer to read than a read may, so they are read
// a part at a time across reads. The page is reported throughout, the deck's
// facts and the show's range arrive once each, and one sink is advised.
TEST_F(PollerTest, ALargeDeckWithSlowItemReadsIsReadInPartsWhileThePageIsFollowed) {
    constexpr int kSlides = 2000;
    auto options = Options(L"PowerPoint.Application", 3, kSlides);
    options.itemDelayMs = 2;
    auto show = Start(options);
    ASSERT_TRUE(show);
    Reports reports;
    PresentationPoller poller;
    poller.onReport = [&](const PositionReport& r) { reports.Add(r); };
    poller.SetTrackedWindow(show->Window());
    poller.SetEnabled(true);
    poller.Start();
    ASSERT_TRUE(test::WaitUntil([&] { return reports.Reported(3); }, 20s));
    auto deckReports = [&] {
        size_t n = 0;
        for (const auto& r : reports.All())
            n += r.deckRead;
        return n;
    };
    auto rangeReports = [&] {
        size_t n = 0;
        for (const auto& r : reports.All())
            n += r.showIsDeck.has_value();
        return n;
    };
    // A turn while the deck is being read is reported before the deck is.
    const uint64_t turned = ::GetTickCount64();
    show->PostKey(VK_NEXT);
    ASSERT_TRUE(test::WaitUntil([&] { return reports.Reported(4); }, 15s))
        << "the turn was not reported while the deck was read";
    std::printf("a turn while the deck is read reported after %llu ms\n",
                static_cast<unsigned long long>(::GetTickCount64() - turned));
    EXPECT_EQ(deckReports(), 0u) << "the deck was read within one read: no test of large decks";
    const uint64_t began = ::GetTickCount64();
    EXPECT_TRUE(test::WaitUntil([&] { return deckReports() > 0; }, 120s))
        << "the deck's facts never arrived";
    EXPECT_TRUE(test::WaitUntil([&] { return rangeReports() > 0; }, 120s))
        << "the show's range never arrived";
    std::printf("deck and range of %d slides read in %llu ms\n", kSlides,
                static_cast<unsigned long long>(::GetTickCount64() - began));
    show->PostKey(VK_NEXT);
    EXPECT_TRUE(test::WaitUntil([&] { return reports.Reported(5); }, 15s));
    EXPECT_EQ(show->Sinks(), 1u);
    poller.Stop();

    const std::vector<PositionReport> all = reports.All();
    EXPECT_EQ(deckReports(), 1u) << "the deck's facts were delivered more than once";
    EXPECT_EQ(rangeReports(), 1u);
    size_t pages = 0, unanswered = 0;
    for (const auto& r : all) {
        pages += r.position > 0;
        unanswered += r.failure.step == AutomationStep::Unanswered;
        if (r.deckRead) {
            EXPECT_FLOAT_EQ(r.aspect, 960.0f / 540.0f);
            ASSERT_EQ(r.slideIds.size(), static_cast<size_t>(kSlides));
            for (int i = 0; i < kSlides; ++i) {
                ASSERT_EQ(r.slideIds[static_cast<size_t>(i)], test::kFakeFirstSlideId + i) << i;
            }
        }
        if (r.showIsDeck) {
            EXPECT_TRUE(*r.showIsDeck);
        }
        if (r.position > 0) {
            EXPECT_EQ(r.count, kSlides);
        }
    }
    std::printf("%zu reports, %zu with the page, %zu not answered in time\n", all.size(), pages,
                unanswered);
    EXPECT_GE(pages, all.size() - unanswered) << "a read answered without its page";
    EXPECT_LE(show->MostSinks(), 1u) << "sinks of given-up reads stayed advised";
    EXPECT_TRUE(show->WaitForSinks(0, 10s));
}

TEST(ShowEventRules, WhatEachEventMeans) {
    const struct {
        DISPID event;
        ShowEventKind kind;
    } cases[] = {
        {kSlideShowBegin, ShowEventKind::ShowBegun},
        {kSlideShowNextSlide, ShowEventKind::Slide},
        {kSlideShowEnd, ShowEventKind::ShowEnded},
        {kSlideShowNextClick, ShowEventKind::Other},
        {kSlideShowOnNext, ShowEventKind::Slide},
        {kSlideShowOnPrevious, ShowEventKind::Slide},
        {2001, ShowEventKind::Other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KindOfEvent(c.event), c.kind) << c.event;
    // What the sink records: slide events counted, a show's change once, all woken.
    auto inbox = std::make_shared<ShowEventInbox>();
    ComPtr<IDispatch> sink = MakeShowEventSink(inbox);
    ASSERT_TRUE(sink);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    for (DISPID event : {kSlideShowNextSlide, kSlideShowNextClick, kSlideShowBegin})
        EXPECT_EQ(
            sink->Invoke(event, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
            S_OK);
    EXPECT_EQ(inbox->SlideEvents(), 1u);
    EXPECT_EQ(inbox->AllEvents(), 3u);
    EXPECT_TRUE(inbox->TakeShowChange());
    EXPECT_FALSE(inbox->TakeShowChange());
    EXPECT_EQ(::WaitForSingleObject(inbox->Wake(), 0), WAIT_OBJECT_0);
}

TEST(ShowEventRules, ReadsComeEvery2SWhileEventsComeAndEvery400MsWhereNone) {
    using F = EventFollowing;
    EventFollowing f;
    EXPECT_EQ(f.PeriodMs(), F::kPollingMs) << "nothing advised";
    f.Advised(true);
    EXPECT_EQ(f.PeriodMs(), F::kFollowingMs);
    // Read(position, slide events when the read began, when it ended, now).
    f.Read(3, 0, 0, 1000);
    f.Read(4, 1, 1, 1400);  // the turn's event came first
    EXPECT_FALSE(f.CheckSilence(1, 1500));
    EXPECT_EQ(f.PeriodMs(), F::kFollowingMs);
    // The event came while the read before was under way (it still found 4).
    f.Read(4, 1, 2, 1800);
    f.Read(5, 2, 2, 2000);
    EXPECT_EQ(f.PeriodMs(), F::kFollowingMs) << "a told turn taken as untold";
    // A turn found without its event: the event may still come within the grace.
    f.Read(6, 2, 2, 3000);
    EXPECT_EQ(f.PeriodMs(), F::kPollingMs) << "read again soon to see the event";
    EXPECT_FALSE(f.CheckSilence(3, 3200));
    EXPECT_EQ(f.PeriodMs(), F::kFollowingMs);
    // One that never comes: back to 400 ms for that program, said once.
    f.Read(7, 3, 3, 5000);
    EXPECT_FALSE(f.CheckSilence(3, 5000 + F::kEventGraceMs - 1));
    EXPECT_TRUE(f.CheckSilence(3, 5000 + F::kEventGraceMs));
    EXPECT_FALSE(f.CheckSilence(3, 9000));
    EXPECT_EQ(f.PeriodMs(), F::kPollingMs);
    // Another program advised: trusted afresh; one that cannot be advised polls.
    f.Advised(true);
    EXPECT_EQ(f.PeriodMs(), F::kFollowingMs);
    f.Advised(false);
    EXPECT_EQ(f.PeriodMs(), F::kPollingMs);
    // A read that finds nothing (0) is no turn.
    f.Advised(true);
    f.Read(3, 5, 5, 100);
    f.Read(0, 5, 5, 500);
    f.Read(3, 5, 5, 900);
    EXPECT_EQ(f.PeriodMs(), F::kFollowingMs);
}

TEST(AutomationMemoryRules, AProgramThatDidNotAnswerIsLeftOutForAWhile) {
    AutomationMemory memory;
    const uint64_t at = 500000;
    memory.Unanswered(L"!{A}", at);
    const struct {
        const wchar_t* program;
        uint64_t now;
        bool skipped;
    } cases[] = {
        {L"!{A}", at, true},
        {L"!{A}", at + AutomationMemory::kUnansweredSkipMs - 1, true},
        {L"!{A}", at + AutomationMemory::kUnansweredSkipMs, false},
        {L"!{B}", at, false},
        {L"", at, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(memory.SkipsUnanswered(c.program, c.now), c.skipped)
            << test::Narrow(c.program) << " at +" << (c.now - at);
    // Its call came back: asked again at once.
    memory.AnsweredAgain(L"!{A}");
    EXPECT_FALSE(memory.SkipsUnanswered(L"!{A}", at + 1));
    // Not answering again starts the while afresh.
    memory.Unanswered(L"!{A}", at + AutomationMemory::kUnansweredSkipMs);
    EXPECT_TRUE(memory.SkipsUnanswered(L"!{A}", at + AutomationMemory::kUnansweredSkipMs + 10));
}

TEST_F(PollerTest, ReportsCarryTheGenerationTheReadBeganIn) {
    ReportLog log;
    PresentationPoller poller;
    poller.onReport = [&](const PositionReport& r) { log.Add(r); };
    poller.SetGeneration(3);
    poller.SetEnabled(true);
    poller.Start();
    ASSERT_TRUE(test::WaitUntil([&] { return log.Size() >= 1; }, 10s));
    poller.SetGeneration(4);
    const size_t before = log.Size();
    ASSERT_TRUE(test::WaitUntil([&] { return log.Size() >= before + 2; }, 10s));
    poller.Stop();
    const std::vector<uint32_t> generations = log.Generations();
    EXPECT_EQ(generations.front(), 3u);
    EXPECT_EQ(generations.back(), 4u);
    for (uint32_t g : generations)
        EXPECT_TRUE(g == 3u || g == 4u) << g;
}

TEST_F(PollerTest, ASlowReadAcrossAShowSwitchKeepsTheGenerationItBeganIn) {
    auto options = Options(L"PowerPoint.Application");
    options.blockMs = 1500;
    auto show = Start(options);
    ASSERT_TRUE(show);
    ReportLog log;
    PresentationPoller poller;
    poller.onReport = [&](const PositionReport& r) { log.Add(r); };
    poller.SetGeneration(1);
    poller.SetEnabled(true);
    poller.Start();
    ASSERT_TRUE(test::WaitUntil([&] { return !show->Reads("CurrentShowPosition").empty(); }, 15s));
    poller.SetGeneration(2);  // the overlays follow another show while the read is out
    ASSERT_TRUE(test::WaitUntil([&] { return log.Size() >= 2; }, 15s));
    poller.Stop();
    const std::vector<uint32_t> generations = log.Generations();
    EXPECT_EQ(generations[0], 1u) << "the slow read was tagged with the show it was not read for";
    EXPECT_EQ(generations[1], 2u);
}

TEST_F(PollerTest, StopFromInsideTheReportEndsTheThreadWithoutDeadlock) {
    ReportLog log;
    PresentationPoller poller;
    poller.onReport = [&](const PositionReport& r) {
        log.Add(r);
        poller.Stop();
    };
    poller.SetEnabled(true);
    poller.Start();
    ASSERT_TRUE(test::WaitUntil([&] { return log.Size() >= 1; }, 10s));
    EXPECT_FALSE(test::WaitUntil([&] { return log.Size() > 1; }, 1300ms));
    poller.Stop();  // joins the ended thread
    EXPECT_FALSE(poller.Running());
}

TEST_F(PollerTest, DestructionStopsTheThread) {
    ReportLog log;
    {
        PresentationPoller poller;
        poller.onReport = [&](const PositionReport& r) { log.Add(r); };
        poller.SetEnabled(true);
        poller.Start();
        ASSERT_TRUE(test::WaitUntil([&] { return log.Size() >= 1; }, 10s));
    }
    size_t after = log.Size();
    EXPECT_FALSE(test::WaitUntil([&] { return log.Size() > after; }, 900ms));
}

}  // namespace
}  // namespace tpt

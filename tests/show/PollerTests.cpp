// Automation reads against the fake presentation program's object model,
// registered under the presentation programs' ProgIDs.

#include "tool/show/PresentationPoller.h"

#include "support/FakeShow.h"
#include "support/TestPaths.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <mutex>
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
}

TEST_F(PollerTest, PartialAnswersLeaveTheirFieldAtZero) {
    struct Case {
        const char* what;
        bool noShow, noSlides, positionI2;
        Position expected;
    } cases[] = {
        {"running without a show: Item fails", true, false, false, {0, 0}},
        {"no Slides member", false, true, false, {3, 0}},
        {"position as VT_I2", false, false, true, {0, 12}},
    };
    for (const auto& c : cases) {
        auto options = Options(L"PowerPoint.Application");
        options.noShow = c.noShow;
        options.noSlides = c.noSlides;
        options.positionI2 = c.positionI2;
        auto show = Start(options);
        ASSERT_TRUE(show) << c.what;
        EXPECT_EQ(ReadSlidePosition(), c.expected) << c.what;
        ExpectNoRejectedCalls(*show);
        if (c.noShow) {
            auto items = show->Reads("Item");
            ASSERT_FALSE(items.empty());
            EXPECT_EQ(items.back().note, "failed");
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

TEST_F(PollerTest, ReportsEvery400MsOnlyWhileEnabled) {
    auto show = Start(Options(L"PowerPoint.Application"));
    ASSERT_TRUE(show);
    ReportLog log;
    PresentationPoller poller;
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

TEST_F(PollerTest, StopGivesUpOnAReadThatDoesNotEndAndTheReadEndsHarmlessly) {
    auto options = Options(L"PowerPoint.Application");
    options.blockMs = 6000;  // a program that stopped answering
    auto show = Start(options);
    ASSERT_TRUE(show);
    // What the left-behind thread reports to must outlive the poller.
    auto log = std::make_shared<ReportLog>();
    auto poller = std::make_unique<PresentationPoller>();
    poller->onReport = [log](const PositionReport& r) { log->Add(r); };
    poller->SetGeneration(7);
    poller->SetEnabled(true);
    poller->Start();
    ASSERT_TRUE(test::WaitUntil([&] { return !show->Reads("CurrentShowPosition").empty(); }, 15s));
    const auto started = ::GetTickCount64();
    EXPECT_FALSE(poller->Stop()) << "the read cannot have ended yet";
    const auto waited = ::GetTickCount64() - started;
    std::printf("Stop gave up after %llu ms\n", static_cast<unsigned long long>(waited));
    EXPECT_GE(waited, 1900u);
    EXPECT_LT(waited, 4500u);
    EXPECT_FALSE(poller->Running());
    poller.reset();
    // The read ends by itself later and its report still reaches only what it owns.
    EXPECT_TRUE(test::WaitUntil([&] { return log->Size() == 1; }, 15s));
    EXPECT_EQ(log->Reports(), std::vector<Position>{Position(3, 12)});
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

// A page turned in the show to the poller's read of it: the show's program
// followed by its events against the reads of every 400 ms. The fake
// presentation program turns on a posted Page Down (as on a clicker); the time
// runs from the key to the beginning of the read that finds the new slide (the
// ratio line), and to that read's report. Prints the medians and the "ratio"
// line; asserts nothing.

#include "tool/show/PresentationPoller.h"

#include "support/FakeShow.h"
#include "support/TestPaths.h"
#include "support/Wait.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr int kTurns = 21;

struct Medians {
    double toRead = -1;    // to the beginning of the read that found the turn
    double toReport = -1;  // to its report
};

double Median(std::vector<double> samples) {
    if (samples.empty())
        return -1;
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// Medians in ms; negative when the show did not start.
Medians MedianTurnToRead(bool followEvents) {
    tpt::test::RemoveProgIdRegistration(L"PowerPoint.Application");
    tpt::test::FakeShowOptions options;
    options.progId = L"PowerPoint.Application";
    options.hidden = true;
    options.slides = kTurns + 2;
    options.start = 1;
    auto show = tpt::test::FakeShow::Start(options);
    if (!show)
        return {};
    std::atomic<int> position{0};
    std::atomic<uint64_t> reportedAt{0};
    std::atomic<uint64_t> readBegan{0};
    tpt::PresentationPoller poller;
    poller.followEvents = followEvents;
    poller.onReport = [&](const tpt::PositionReport& r) {
        if (r.position != position.load()) {
            reportedAt.store(::GetTickCount64());
            readBegan.store(r.readBegan);
            position.store(r.position);
        }
    };
    poller.SetTrackedWindow(show->Window());
    poller.SetEnabled(true);
    poller.Start();
    if (!tpt::test::WaitUntil([&] { return position.load() == 1; }, 30s))
        return {};
    if (followEvents)
        show->WaitForSinks(1, 20s);
    std::vector<double> toRead;
    std::vector<double> toReport;
    for (int turn = 2; turn <= kTurns + 1; ++turn) {
        // Turns at no fixed phase of the reads' rhythm.
        ::Sleep(static_cast<DWORD>(150 + (turn * 97) % 400));
        const uint64_t sent = ::GetTickCount64();
        show->PostKey(VK_NEXT);
        if (!tpt::test::WaitUntil([&] { return position.load() == turn; }, 10s))
            break;
        const uint64_t began = readBegan.load();
        toRead.push_back(began > sent ? static_cast<double>(began - sent) : 0.0);
        toReport.push_back(static_cast<double>(reportedAt.load() - sent));
    }
    poller.Stop();
    show->End();
    return Medians{Median(toRead), Median(toReport)};
}

}  // namespace

int main() {
    tpt::ScopedCoInit apartment(COINIT_APARTMENTTHREADED);
    const Medians events = MedianTurnToRead(true);
    const Medians polling = MedianTurnToRead(false);
    std::printf(
        "turn to its read, following events: median %.1f ms, to the report %.1f ms "
        "(%d turns)\n",
        events.toRead, events.toReport, kTurns);
    std::printf(
        "turn to its read, reads every 400 ms: median %.1f ms, to the report %.1f ms "
        "(%d turns)\n",
        polling.toRead, polling.toReport, kTurns);
    if (events.toReport > 0 && polling.toReport > 0)
        std::printf("turn to the report, events against 400 ms reads: %.3f\n",
                    events.toReport / polling.toReport);
    if (events.toRead >= 0 && polling.toRead > 0)
        std::printf("ratio clicker-to-read-events-vs-polling %.3f\n",
                    events.toRead / polling.toRead);
    else
        std::printf(
            "ratio clicker-to-read-events-vs-polling unavailable (the fake show did not "
            "start)\n");
    return 0;
}

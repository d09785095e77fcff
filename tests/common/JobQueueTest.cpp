// The job queue of a detached worker: jobs in the order given, a waiting job
// amended in place, the job a quiet while brings, what Idle and Queued say
// while a job runs, and a stop that finishes what is queued and takes no more.

#include "common/JobQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "common/DetachedWorker.h"
#include "support/Wait.h"

namespace tpt {
namespace {

using namespace std::chrono_literals;
using test::WaitUntil;

constexpr int kQuiet = -1;  // the job of a quiet while
constexpr int kHold = 0;    // a job that waits until the test lets it go

// A worker that records each job it takes and runs; kHold keeps it busy.
struct Recorder : JobQueue<int> {
    std::optional<std::chrono::milliseconds> quietFor;
    std::vector<int> taken;  // under lock, by Next's taking
    std::vector<int> ran;    // under lock
    bool held = false;       // under lock: a kHold job is running
    bool letGo = false;      // under lock
    std::condition_variable released;

    void Run() noexcept {
        for (;;) {
            int job = 0;
            if (!Next(job, quietFor, kQuiet, [this](int& next) { taken.push_back(next); }))
                break;
            std::unique_lock<std::mutex> guard(lock);
            if (job == kHold) {
                held = true;
                released.wait(guard, [this] { return letGo; });
                held = false;
            }
            ran.push_back(job);
        }
        WorkerDone(*this);
    }
    bool Held() {
        std::lock_guard<std::mutex> guard(lock);
        return held;
    }
    void LetGo() {
        std::lock_guard<std::mutex> guard(lock);
        letGo = true;
        released.notify_all();
    }
    std::vector<int> Ran() {
        std::lock_guard<std::mutex> guard(lock);
        return ran;
    }
    std::vector<int> Taken() {
        std::lock_guard<std::mutex> guard(lock);
        return taken;
    }
};

TEST(JobQueueTest, JobsRunInTheOrderGivenAndIdleWaitsForTheOneRunning) {
    auto worker = std::make_shared<Recorder>();
    EXPECT_TRUE(worker->Idle());
    StartWorker(worker);
    ASSERT_TRUE(worker->Push(kHold));
    ASSERT_TRUE(WaitUntil([&] { return worker->Held(); }, 10s));
    for (int job : {1, 2, 3})
        EXPECT_TRUE(worker->Push(job));
    // The job running is not counted as waiting, but the queue is not idle.
    EXPECT_EQ(worker->Queued(), 3u);
    EXPECT_FALSE(worker->Idle());
    worker->LetGo();
    ASSERT_TRUE(WaitUntil([&] { return worker->Idle(); }, 10s));
    EXPECT_EQ(worker->Queued(), 0u);
    EXPECT_EQ(worker->Ran(), (std::vector<int>{kHold, 1, 2, 3}));
    EXPECT_EQ(worker->Taken(), worker->Ran());
    EXPECT_TRUE(StopWorker(*worker, 10000));
    EXPECT_TRUE(worker->Idle());
}

TEST(JobQueueTest, AmendChangesWhatWaits) {
    auto worker = std::make_shared<Recorder>();
    StartWorker(worker);
    ASSERT_TRUE(worker->Push(kHold));
    ASSERT_TRUE(WaitUntil([&] { return worker->Held(); }, 10s));
    ASSERT_TRUE(worker->Push(5));
    // The job waiting takes the newer value instead of a second job.
    EXPECT_TRUE(worker->Amend([](std::deque<int>& jobs) {
        ASSERT_EQ(jobs.size(), 1u);
        jobs.back() = 6;
    }));
    EXPECT_TRUE(worker->Amend([](std::deque<int>& jobs) { jobs.push_front(4); }));
    EXPECT_EQ(worker->Queued(), 2u);
    worker->LetGo();
    ASSERT_TRUE(WaitUntil([&] { return worker->Idle(); }, 10s));
    EXPECT_EQ(worker->Ran(), (std::vector<int>{kHold, 4, 6}));
    EXPECT_TRUE(StopWorker(*worker, 10000));
}

TEST(JobQueueTest, AQuietWhileBringsTheQuietJobOnlyWhenAsked) {
    auto quiet = std::make_shared<Recorder>();
    quiet->quietFor = 20ms;
    auto waiting = std::make_shared<Recorder>();  // no quietFor: jobs alone wake it
    // Given before the threads start, so each is the first job taken.
    ASSERT_TRUE(waiting->Push(8));
    ASSERT_TRUE(quiet->Push(7));
    StartWorker(quiet);
    StartWorker(waiting);
    auto quietJobs = [&] {
        const std::vector<int> ran = quiet->Ran();
        return std::count(ran.begin(), ran.end(), kQuiet);
    };
    ASSERT_TRUE(WaitUntil([&] { return quietJobs() >= 3; }, 10s));
    EXPECT_EQ(quiet->Ran()[0], 7);
    EXPECT_TRUE(WaitUntil([&] { return waiting->Idle(); }, 10s));
    // The same while passed for the other thread, which only ran its job.
    EXPECT_EQ(waiting->Ran(), (std::vector<int>{8}));
    EXPECT_TRUE(StopWorker(*quiet, 10000));
    EXPECT_TRUE(StopWorker(*waiting, 10000));
}

TEST(JobQueueTest, StopFinishesWhatIsQueuedAndTakesNoMore) {
    auto worker = std::make_shared<Recorder>();
    StartWorker(worker);
    ASSERT_TRUE(worker->Push(kHold));
    ASSERT_TRUE(WaitUntil([&] { return worker->Held(); }, 10s));
    ASSERT_TRUE(worker->Push(1));
    // The thread is held: the stop's wait runs out, and nothing is taken after it.
    EXPECT_FALSE(StopWorker(*worker, 50));
    EXPECT_FALSE(worker->Push(2));
    EXPECT_FALSE(worker->Amend([](std::deque<int>& jobs) { jobs.push_back(3); }));
    EXPECT_EQ(worker->Queued(), 1u);
    EXPECT_FALSE(worker->Idle());
    worker->LetGo();
    ASSERT_TRUE(WaitUntil([&] { return worker->Idle(); }, 10s));
    EXPECT_EQ(worker->Ran(), (std::vector<int>{kHold, 1}));
    EXPECT_TRUE(StopWorker(*worker, 0));
}

}  // namespace
}  // namespace tpt

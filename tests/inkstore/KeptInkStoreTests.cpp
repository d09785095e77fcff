// The store's thread on a folder of the test's own: what is saved loads back,
// off the caller's thread; a newer save of a file still waiting replaces the
// older one; Stop finishes what is queued, or leaves a hung thread to finish
// by itself; failures are reported, kept and said once.

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/WinHandles.h"
#include "inkstore/SampleInk.h"
#include "support/Environment.h"
#include "support/Wait.h"
#include "tool/inkstore/KeptInkFiles.h"
#include "tool/inkstore/KeptInkFormat.h"
#include "tool/inkstore/KeptInkStore.h"

namespace tpt {
namespace {

using namespace std::chrono_literals;
using test::Exists;

constexpr auto kDeadline = 20s;

// Tests look at the folder right after this, so Idle has to mean that the job in hand is finished
// as well, not just that the queue is empty.
bool WaitIdle(const KeptInkStore& store) {
    return test::WaitUntil([&store] { return store.Idle(); }, kDeadline);
}

// What a Load's done got, and on which thread.
struct Loaded {
    // Guards the fields below, which the store's thread writes while the test's thread polls. They
    // mean something only once called is true.
    std::mutex lock;
    bool called = false;
    std::optional<KeptInk> ink;
    KeptInkLoad outcome = KeptInkLoad::Loaded;
    DWORD error = 0;
    DWORD thread = 0;

    // The function returned points to this object, which must therefore outlive the load. All
    // fields are set under one lock, so whoever sees called as true sees the rest complete,
    // although called is set first.
    std::function<void(KeptInkLoaded)> Done() {
        return [this](KeptInkLoaded got) {
            std::lock_guard<std::mutex> guard(lock);
            called = true;
            ink = std::move(got.ink);
            outcome = got.outcome;
            error = got.error;
            thread = ::GetCurrentThreadId();
        };
    }
    bool Wait() {
        return test::WaitUntil(
            [this] {
                std::lock_guard<std::mutex> guard(lock);
                return called;
            },
            kDeadline);
    }
};

// Holds the store's thread inside a Load's done until released: the jobs
// given meanwhile wait in the queue.
class Hold {
  public:
    // The function keeps its own share of the state, so it stays valid on the store's thread even
    // after the Hold is gone.
    std::function<void(KeptInkLoaded)> Done() {
        std::shared_ptr<Shared> shared = shared_;
        return [shared](KeptInkLoaded) {
            std::unique_lock<std::mutex> guard(shared->lock);
            shared->entered = true;
            shared->changed.notify_all();
            // Waits without a deadline, so the store's thread stays here until Release. The
            // condition is tested first, so a release that came before the thread got here is not
            // missed.
            shared->changed.wait(guard, [&] { return shared->released; });
        };
    }
    bool WaitEntered() {
        std::unique_lock<std::mutex> guard(shared_->lock);
        // One condition variable serves both events, entered and released, so a wake-up alone says
        // nothing; the predicate tells which has happened.
        return shared_->changed.wait_for(guard, kDeadline, [this] { return shared_->entered; });
    }
    void Release() {
        std::lock_guard<std::mutex> guard(shared_->lock);
        shared_->released = true;
        shared_->changed.notify_all();
    }
    // A failed ASSERT leaves the test early, and this still lets the thread go. Declare a Hold
    // after its store: locals are destroyed in reverse order, so the release then comes before the
    // store's own destructor.
    ~Hold() { Release(); }

  private:
    struct Shared {
        std::mutex lock;
        std::condition_variable changed;
        bool entered = false;
        bool released = false;
    };
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

// The last position serves as a mark: read back from the file, it tells which of several saves got
// there.
KeptInk Version(int v) {
    KeptInk ink = test::SampleInk(2, 2, 3);
    ink.lastPosition = v;
    return ink;
}

// Reads the file directly, without the store, so it shows what is really on the disk.
std::optional<KeptInk> ReadBack(const std::wstring& path) {
    return DecodeKeptInk(test::FileBytes(path));
}

TEST(KeptInkStore, WhatIsSavedLoadsBackOffTheCallersThread) {
    test::TempFolder folder(L"tpt-store");
    KeptInkStore store(folder.Path());
    store.Start();
    const KeptInk ink = test::SampleInk(5, 6, 20);
    const std::wstring name = KeptInkFileName(ink.fullName, ink.title, ink.slideCount);
    store.Save(name, ink);
    Loaded loaded;
    // Nothing waits between the save and this load. Jobs run in the order given, so the load must
    // find the file.
    store.Load(name, loaded.Done());
    ASSERT_TRUE(loaded.Wait());
    ASSERT_TRUE(loaded.ink);
    EXPECT_TRUE(*loaded.ink == ink);
    EXPECT_NE(loaded.thread, ::GetCurrentThreadId());
    EXPECT_TRUE(Exists(folder.Child(name)));
    // No temporary file may stay beside the finished one.
    EXPECT_FALSE(Exists(folder.Child(name + L".tmp")));

    // For a file that does not exist done is still called, without a document, so a caller waiting
    // for it is not left hanging. It does not count as a failure either, as the last check shows.
    Loaded none;
    store.Load(L"never saved 0000000000000000.tptink", none.Done());
    ASSERT_TRUE(none.Wait());
    EXPECT_FALSE(none.ink);
    EXPECT_TRUE(store.Stop());
    EXPECT_EQ(store.TakeFailure().error, 0u);
}

TEST(KeptInkStore, WithoutAFolderGivenItUsesLocalAppData) {
    test::TempFolder local(L"tpt-local");
    // Set before the store is made, so that the store finds this folder, and put back after the
    // store is gone, since locals go in reverse order.
    test::EnvironmentOverride variable(L"LOCALAPPDATA", local.Path().c_str());
    KeptInkStore store;
    store.Start();
    store.Save(L"Deck 0123456789abcdef.tptink", Version(1));
    ASSERT_TRUE(WaitIdle(store));
    const std::optional<KeptInk> back =
        ReadBack(local.Path() + L"\\TamberPptTool\\ink\\Deck 0123456789abcdef.tptink");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->lastPosition, 1);
    store.Stop();
}

TEST(KeptInkStore, ANewerSaveReplacesOneStillWaiting) {
    test::TempFolder folder(L"tpt-store");
    KeptInkStore store(folder.Path());
    store.Start();
    Hold hold;
    store.Load(L"hold.tptink", hold.Done());
    // The thread must be inside the hold before the saves are given. Otherwise it could write the
    // first one at once, and there would be nothing left to replace.
    ASSERT_TRUE(hold.WaitEntered());
    store.Save(L"a.tptink", Version(1));
    store.Save(L"a.tptink", Version(2));
    store.Save(L"b.tptink", Version(10));
    store.Save(L"a.tptink", Version(3));
    // Version 2 takes the place of 1, and 3 that of 2, even with b given in between. The load
    // being held is not counted, as it has left the queue.
    EXPECT_EQ(store.Queued(), 2u) << "one save of a, one of b";
    // A load between two saves reads the first: the second must not jump it.
    store.Save(L"c.tptink", Version(20));
    Loaded between;
    store.Load(L"c.tptink", between.Done());
    store.Save(L"c.tptink", Version(21));
    // a, b, the first save of c, its load and the second save of c. Had the second save of c
    // replaced the first, there would be 4, and the load would read 21 instead of 20.
    EXPECT_EQ(store.Queued(), 5u);
    hold.Release();
    ASSERT_TRUE(between.Wait());
    ASSERT_TRUE(between.ink);
    EXPECT_EQ(between.ink->lastPosition, 20);
    ASSERT_TRUE(WaitIdle(store));
    for (auto [name, version] : {std::pair{L"a.tptink", 3}, {L"b.tptink", 10}, {L"c.tptink", 21}}) {
        const std::optional<KeptInk> back = ReadBack(folder.Child(name));
        ASSERT_TRUE(back) << test::Narrow(name);
        EXPECT_EQ(back->lastPosition, version) << test::Narrow(name);
    }
    store.Stop();
}

TEST(KeptInkStore, StopFinishesWhatIsQueued) {
    test::TempFolder folder(L"tpt-store");
    KeptInkStore store(folder.Path());
    store.Start();
    Hold hold;
    store.Load(L"hold.tptink", hold.Done());
    ASSERT_TRUE(hold.WaitEntered());
    for (int n = 1; n <= 4; ++n)
        store.Save(L"f" + std::to_wstring(n) + L".tptink", Version(n));
    Loaded last;
    store.Load(L"f4.tptink", last.Done());
    // The thread goes on once Stop has begun: from then on the store takes no
    // more jobs, so a probe given then is dropped.
    std::thread release([&store, &hold] {
        test::WaitUntil(
            [&store] {
                // The store's thread is held, so the queue cannot shrink. The count goes up by one
                // for a probe taken, and staying the same means that it was dropped. Probes taken
                // earlier stay queued and run with an empty done.
                const size_t before = store.Queued();
                store.Load(L"probe.tptink", {});
                return store.Queued() == before;
            },
            kDeadline);
        hold.Release();
    });
    EXPECT_TRUE(store.Stop(20000)) << "the thread ended";
    release.join();
    for (int n = 1; n <= 4; ++n) {
        const std::optional<KeptInk> back =
            ReadBack(folder.Child(L"f" + std::to_wstring(n) + L".tptink"));
        ASSERT_TRUE(back) << n;
        EXPECT_EQ(back->lastPosition, n);
    }
    // Read without the lock: Stop has returned true, so the thread that wrote it has ended.
    ASSERT_TRUE(last.called);
    EXPECT_TRUE(last.ink);
    store.Save(L"late.tptink", Version(9));
    Loaded late;
    store.Load(L"f1.tptink", late.Done());
    EXPECT_TRUE(store.Idle()) << "nothing is taken after Stop";
    EXPECT_FALSE(Exists(folder.Child(L"late.tptink")));
    EXPECT_FALSE(late.called);
}

// A disk that does not answer: the thread stays inside a job past Stop's
// deadline. Stop says so, the store can go, and the thread finishes the queue
// by itself with what it shares.
TEST(KeptInkStore, AThreadStillBusyAfterStopFinishesByItself) {
    test::TempFolder folder(L"tpt-store");
    // On the heap so that the test can destroy the store while its thread is still inside a job.
    auto store = std::make_unique<KeptInkStore>(folder.Path());
    std::atomic<int> failures{0};
    // Set before Start, so the thread finds it from its first job on. The counter is atomic
    // because another thread than the test's may raise it.
    store->onSaveFailed = [&failures](DWORD, const std::wstring&) { ++failures; };
    store->Start();
    Hold hold;
    store->Load(L"hold.tptink", hold.Done());
    ASSERT_TRUE(hold.WaitEntered());
    store->Save(L"after.tptink", Version(7));
    Loaded last;
    store->Load(L"after.tptink", last.Done());
    EXPECT_FALSE(store->Stop(200));
    EXPECT_FALSE(store->Stop(0)) << "still busy, and a second Stop waits no more";
    // From here the thread can use nothing that belonged to the store object itself; the queue and
    // the folder's path must live on without it.
    store.reset();
    hold.Release();
    ASSERT_TRUE(last.Wait()) << "the queue is finished without the store";
    ASSERT_TRUE(last.ink);
    EXPECT_EQ(last.ink->lastPosition, 7);
    // The save stood before the load in the queue, so once the load has answered the save is over
    // and the count is final.
    EXPECT_EQ(failures.load(), 0);
}

TEST(KeptInkStore, AFailedSaveIsReportedKeptAndSaidOnce) {
    test::TempFolder folder(L"tpt-store");
    // A folder where the file should be: the write cannot put it there.
    ASSERT_TRUE(::CreateDirectoryW(folder.Child(L"blocked.tptink").c_str(), nullptr));
    test::CapturedLog log;
    KeptInkStore store(folder.Path());
    std::mutex lock;
    std::vector<std::pair<DWORD, std::wstring>> reports;
    store.onSaveFailed = [&](DWORD error, const std::wstring& file) {
        std::lock_guard<std::mutex> guard(lock);
        reports.emplace_back(error, file);
    };
    store.Start();
    store.Save(L"blocked.tptink", Version(1));
    // Without this wait the second save could replace the first in the queue, and there would be
    // one report instead of two.
    ASSERT_TRUE(WaitIdle(store));
    store.Save(L"blocked.tptink", Version(2));
    ASSERT_TRUE(WaitIdle(store));
    KeptInk bad = Version(3);
    // The encoder refuses a NaN coordinate, so this save fails before a file is made. There is no
    // system error to pass on, and ERROR_INVALID_DATA stands for it.
    bad.pages[0].strokes[0].points[0].x = std::numeric_limits<float>::quiet_NaN();
    store.Save(L"nan.tptink", bad);
    ASSERT_TRUE(WaitIdle(store));
    {
        std::lock_guard<std::mutex> guard(lock);
        // Each failed save is reported, the repeated one too. It is the log that leaves out the
        // repeat, with two lines for three failures.
        ASSERT_EQ(reports.size(), 3u);
        EXPECT_NE(reports[0].first, 0u);
        EXPECT_EQ(reports[0].second, L"blocked.tptink");
        EXPECT_EQ(reports[2].first, static_cast<DWORD>(ERROR_INVALID_DATA));
        EXPECT_EQ(reports[2].second, L"nan.tptink");
    }
    const KeptInkFailure failure = store.TakeFailure();
    EXPECT_NE(failure.error, 0u);
    // A later failure does not overwrite one not yet taken: nan.tptink failed last, yet
    // blocked.tptink is returned.
    EXPECT_EQ(failure.fileName, L"blocked.tptink") << "the first since the last take";
    EXPECT_EQ(store.TakeFailure().error, 0u) << "taken once";
    EXPECT_FALSE(Exists(folder.Child(L"nan.tptink")));
    store.Stop();
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u) << "the same failure of a file is said once";
    EXPECT_NE(lines[0].find("blocked.tptink"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("nan.tptink"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("not finite"), std::string::npos) << lines[1];
}

TEST(KeptInkStore, ADamagedFileLoadsAsNoneAndIsSetAside) {
    test::TempFolder folder(L"tpt-store");
    std::vector<uint8_t> bytes = EncodeKeptInk(Version(1));
    // Changes a byte in the middle and leaves the check value as it was, so the two no longer
    // match.
    bytes[bytes.size() / 2] ^= 0xFF;
    folder.WriteFile(L"damaged.tptink", test::Bytes(bytes));
    test::CapturedLog log;
    KeptInkStore store(folder.Path());
    store.Start();
    Loaded loaded;
    store.Load(L"damaged.tptink", loaded.Done());
    ASSERT_TRUE(loaded.Wait());
    EXPECT_FALSE(loaded.ink);
    // Stop waits for the thread, so the renamed file and the log line can be looked at without a
    // race.
    store.Stop();
    EXPECT_TRUE(Exists(folder.Child(L"damaged.tptink.bad")));
    EXPECT_EQ(log.Lines().size(), 1u);
}

// A file that is there but could not be read is not a missing one: whoever
// saves over it loses what it holds.
TEST(KeptInkStore, ALoadTellsAMissingFileFromOneThatCouldNotBeRead) {
    struct Case {
        const char* name;
        KeptInkLoad outcome;
        DWORD error;
        bool ink;
    };
    const Case cases[] = {
        {"saved before", KeptInkLoad::Loaded, 0, true},
        {"never saved", KeptInkLoad::Missing, 0, false},
        {"damaged", KeptInkLoad::SetAside, 0, false},
        {"held open by another program", KeptInkLoad::Unreadable, ERROR_SHARING_VIOLATION, false},
        {"no folder to be had", KeptInkLoad::Unreadable, ERROR_ALREADY_EXISTS, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder folder(L"tpt-store");
        const std::wstring name = L"Deck 0123456789abcdef.tptink";
        // As a std::string, so that == compares the text and not the pointers. The rows' names
        // choose the setup below: a row renamed here needs its condition renamed as well.
        const std::string what = c.name;
        if (what != "never saved") {
            ASSERT_EQ(SaveKeptInk(folder.Child(name), Version(1)), 0u);
        }
        if (what == "damaged") {
            std::vector<uint8_t> bytes = test::FileBytes(folder.Child(name));
            bytes[bytes.size() / 2] ^= 0xFF;
            folder.WriteFile(name, test::Bytes(bytes));
        }
        UniqueFile held;
        if (what == "held open by another program") {
            // A share mode of 0 makes a further open of the file fail with ERROR_SHARING_VIOLATION
            // for as long as this handle lives.
            held.reset(::CreateFileW(folder.Child(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                     nullptr, OPEN_EXISTING, 0, nullptr));
            ASSERT_TRUE(held);
        }
        // A file where the program's folder goes: the store's folder cannot be made.
        test::TempFolder local(L"tpt-local");
        local.WriteFile(L"TamberPptTool", "a file, not a folder");
        // Optional, because one row alone changes the variable. It is declared before the store
        // and so put back after it.
        std::optional<test::EnvironmentOverride> variable;
        if (what == "no folder to be had")
            variable.emplace(L"LOCALAPPDATA", local.Path().c_str());
        test::CapturedLog log;
        // An empty path makes the store look for its folder under LOCALAPPDATA, where a file now
        // stands in the way.
        KeptInkStore store(variable ? std::wstring{} : folder.Path());
        store.Start();
        Loaded loaded;
        store.Load(name, loaded.Done());
        ASSERT_TRUE(loaded.Wait());
        store.Stop();
        EXPECT_EQ(loaded.outcome, c.outcome);
        EXPECT_EQ(loaded.error, c.error);
        EXPECT_EQ(loaded.ink.has_value(), c.ink);
        if (c.outcome == KeptInkLoad::Unreadable) {
            // The test's own handle has to be closed first, or this load would meet the same
            // sharing violation.
            held.reset();
            EXPECT_TRUE(LoadKeptInk(folder.Child(name))) << "the file is left as it was";
        }
    }
}

TEST(KeptInkStore, ASaveKeepsTheFolderWithinItsLimits) {
    test::TempFolder folder(L"tpt-store");
    const uint64_t now = FileTimeNow();
    for (int n = 1; n <= 3; ++n) {
        const std::wstring path = folder.Child(L"old" + std::to_wstring(n) + L".tptink");
        // Written without the store, so that its limits do not touch these files before the test
        // has set their times.
        ASSERT_EQ(SaveKeptInk(path, Version(n)), 0u);
        UniqueFile file(::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(file);
        // File times count steps of 100 ns, so an hour is 36000000000 of them, too many for 32
        // bits; hence the widening before the product. old1 becomes one hour old, old3 three.
        const uint64_t time = now - static_cast<uint64_t>(n) * 3600 * 10000000;
        FILETIME t{static_cast<DWORD>(time), static_cast<DWORD>(time >> 32)};
        ASSERT_TRUE(::SetFileTime(file.get(), nullptr, nullptr, &t));
    }
    KeptInkStore store(folder.Path());
    // Four files exist after the save and two may stay: the new one and old1, the youngest of the
    // rest. The limit is set before Start, while no thread reads it yet.
    store.limits.presentations = 2;
    store.Start();
    store.Save(L"new.tptink", Version(4));
    ASSERT_TRUE(WaitIdle(store));
    store.Stop();
    EXPECT_TRUE(Exists(folder.Child(L"new.tptink")));
    EXPECT_TRUE(Exists(folder.Child(L"old1.tptink")));
    EXPECT_FALSE(Exists(folder.Child(L"old2.tptink")));
    EXPECT_FALSE(Exists(folder.Child(L"old3.tptink")));
}

}  // namespace
}  // namespace tpt

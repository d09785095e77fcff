#pragma once
// The jobs of a detached worker thread (DetachedWorker.h), run in the order
// they were given, and the state StartWorker, StopWorker and WorkerDone share
// with that thread. A worker's state derives from JobQueue<Job>: its owner
// gives jobs with Push (or Amend, to change one still waiting), its thread
// takes them with Next until Next says the worker is to stop.
//
//     struct Writer::State : JobQueue<Job> {
//         void Run() noexcept {
//             for (;;) {
//                 Job job;
//                 if (!Next(job))
//                     break;
//                 Do(job);
//             }
//             WorkerDone(*this);
//         }
//     };

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace tpt {

template <class Job>
struct JobQueue {
    // Also guards what the worker's state adds to this.
    mutable std::mutex lock;
    std::condition_variable changed;
    bool started = false;
    bool stopping = false;
    bool done = false;

    // Queues job, unless the worker was asked to stop: false then, and the job is dropped.
    bool Push(Job job) {
        return Amend([&job](std::deque<Job>& jobs) { jobs.push_back(std::move(job)); });
    }

    // Runs change on the jobs waiting, under the lock, unless the worker was
    // asked to stop (false then): to give a job that waits something newer
    // instead of queueing another.
    template <class Change>
    bool Amend(Change&& change) {
        std::lock_guard<std::mutex> guard(lock);
        if (stopping)
            return false;
        change(jobs);
        changed.notify_all();
        return true;
    }

    // The thread's side: the job it took before is done. Waits for the next
    // one and moves it into job; when quietFor is given and passes without
    // one, job is quietJob instead. False once the worker is asked to stop
    // and nothing waits: the thread then ends, and counts as busy until
    // WorkerDone. taking runs under the lock with the job taken.
    template <class Taking>
    bool Next(Job& job, std::optional<std::chrono::milliseconds> quietFor, Job quietJob,
              Taking&& taking) {
        std::unique_lock<std::mutex> guard(lock);
        busy = false;
        changed.notify_all();
        auto wake = [this] { return stopping || !jobs.empty(); };
        bool quiet = false;
        if (quietFor)
            quiet = !changed.wait_for(guard, *quietFor, wake);
        else
            changed.wait(guard, wake);
        busy = true;
        if (quiet) {
            job = std::move(quietJob);
        } else if (jobs.empty()) {
            return false;
        } else {
            job = std::move(jobs.front());
            jobs.pop_front();
        }
        taking(job);
        return true;
    }
    bool Next(Job& job, std::optional<std::chrono::milliseconds> quietFor, Job quietJob) {
        return Next(job, quietFor, std::move(quietJob), [](Job&) {});
    }
    bool Next(Job& job) { return Next(job, std::nullopt, Job{}); }

    // True once every job given so far is done.
    bool Idle() const {
        std::lock_guard<std::mutex> guard(lock);
        return jobs.empty() && (!busy || done);
    }
    // Jobs waiting, the one running not counted.
    size_t Queued() const {
        std::lock_guard<std::mutex> guard(lock);
        return jobs.size();
    }

  private:
    std::deque<Job> jobs;
    bool busy = false;
};

}  // namespace tpt

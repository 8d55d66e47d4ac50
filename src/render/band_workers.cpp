/*
 * Runs a numbered set of jobs across the calling thread and a fixed pool of helper threads. A call
 * to run wraps the jobs in a Batch, queues that batch once for each helper it wants, works through
 * the jobs itself, then waits until every job is counted done. Helpers wait on wake_ for queued
 * batches and claim jobs through the batch's atomic counter, so each job runs exactly once, on
 * whichever thread claims it first.
 */
#include "render/band_workers.h"

#include <algorithm>
#include <atomic>

namespace tavorin {

namespace {

// At most eight threads work on one run: the caller plus seven helpers.
constexpr int kMaxHelpers = 7;

}  // namespace

// One call of run: its jobs are claimed one by one, by number, by whoever gets there first.
// Helpers hold the batch while they work, so a late helper finds it exhausted, never freed.
struct BandWorkers::Batch {
    const std::function<void(int)>* job = nullptr;
    int jobCount = 0;
    std::atomic<int> nextJob{0};
    std::atomic<bool> failed{false};
    std::mutex mutex;
    std::condition_variable allDone;
    int doneCount = 0;

    void work() {
        int done = 0;
        // The atomic increment hands out each index once; a thread stops at the first index past
        // the end, so a helper that arrives late does no work and never calls `job`.
        for (int index = nextJob++; index < jobCount; index = nextJob++) {
            try {
                (*job)(index);
            } catch (...) {
                failed = true;
            }
            ++done;
        }
        // A thread that claimed no job skips the lock entirely.
        if (done > 0) {
            const std::lock_guard lock(mutex);
            doneCount += done;
            // Only the thread that brings the count to jobCount wakes the waiting caller.
            if (doneCount == jobCount) {
                allDone.notify_all();
            }
        }
    }

    void waitUntilDone() {
        std::unique_lock lock(mutex);
        allDone.wait(lock, [this] { return doneCount == jobCount; });
    }
};

BandWorkers& BandWorkers::shared() {
    // For example, 16 hardware threads give min(15, 7) = 7 helpers; a count of 0, meaning unknown,
    // gives 0 helpers, and the caller then does every job alone.
    static BandWorkers workers(
        std::clamp(int(std::thread::hardware_concurrency()) - 1, 0, kMaxHelpers));
    return workers;
}

BandWorkers::BandWorkers(int helperCount) {
    for (int i = 0; i < helperCount; ++i) {
        helpers_.emplace_back([this] { serve(); });
    }
}

BandWorkers::~BandWorkers() {
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    wake_.notify_all();
    for (std::thread& helper : helpers_) {
        helper.join();
    }
}

bool BandWorkers::run(int jobCount, const std::function<void(int)>& job) {
    if (jobCount <= 0) {
        return true;
    }
    auto batch = std::make_shared<Batch>();
    batch->job = &job;
    batch->jobCount = jobCount;
    // The caller takes part, so with 3 jobs and 7 helpers only 2 helpers are asked.
    const int helpersAsked = std::min(int(helpers_.size()), jobCount - 1);
    if (helpersAsked > 0) {
        {
            const std::lock_guard lock(mutex_);
            queue_.insert(queue_.end(), std::size_t(helpersAsked), batch);
        }
        if (helpersAsked == 1) {
            wake_.notify_one();
        } else {
            wake_.notify_all();
        }
    }
    batch->work();
    batch->waitUntilDone();
    return !batch->failed;
}

void BandWorkers::serve() {
    for (;;) {
        std::shared_ptr<Batch> batch;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return ending_ || !queue_.empty(); });
            // On shutdown, batches still queued are not picked up.
            if (ending_) {
                return;
            }
            batch = std::move(queue_.front());
            queue_.pop_front();
        }
        batch->work();
    }
}

}  // namespace tavorin

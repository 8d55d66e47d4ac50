#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tavorin {

// A small fixed set of helper threads that share out numbered jobs (bands of a picture) with
// the thread that asks for them: the caller works through the jobs too, so several callers at
// once (one per output) each keep going even while the helpers are busy with another's jobs.
class BandWorkers {
public:
    // The process-wide set: one helper fewer than the processor has hardware threads, so that
    // a caller and its helpers use every core.
    static BandWorkers& shared();

    explicit BandWorkers(int helperCount);
    ~BandWorkers();
    BandWorkers(const BandWorkers&) = delete;
    BandWorkers& operator=(const BandWorkers&) = delete;

    // How many threads work on one call of run: the caller and the helpers.
    int threadCount() const { return int(helpers_.size()) + 1; }

    // Calls job(0) … job(jobCount - 1), each once, on the caller and any free helpers, and
    // returns when all have returned. False when a job threw (each job still runs once).
    bool run(int jobCount, const std::function<void(int)>& job);

private:
    struct Batch;

    void serve();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Batch>> queue_;
    bool ending_ = false;
    std::vector<std::thread> helpers_;
};

}  // namespace tavorin

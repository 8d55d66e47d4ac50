/*
 * Implements the hand-off of frames for one screen. The receiving thread appends frames with put()
 * and the presenting thread removes them with takeDue(). Both share one mutex, which also guards
 * the counters the status getters read.
 */
#include "node/node_frame_queue.h"

#include <limits>

namespace tavorin {

// A timestamp of 0 or less, or the largest qint64, counts as none. Example: timestamp T, period
// 333'667 and latency 2 give T + 667'334.
qint64 TimedFrame::dueAt(int latencyFrames) const {
    if (timestamp <= 0 || timestamp == std::numeric_limits<qint64>::max()) {
        return 0;
    }
    return timestamp + qint64(latencyFrames) * period;
}

void NodeFrameQueue::put(TimedFrame frame) {
    // Declared before the lock, so an evicted frame's pixels are released only after the mutex is
    // unlocked.
    std::optional<TimedFrame> dropped;
    const std::lock_guard guard(mutex_);
    ++received_;
    lastArrival_ = frame.arrivedAt;
    period_ = frame.period;
    if (frames_.size() >= kMaxFrames) {
        dropped = std::move(frames_.front());
        frames_.pop_front();
        ++overflow_;
    }
    frames_.push_back(std::move(frame));
}

NodeFrameQueue::Due NodeFrameQueue::takeDue(qint64 now, int latencyFrames) {
    Due due;
    // As in put(), the passed-over frames are freed after the lock is released.
    std::deque<TimedFrame> passed;
    const std::lock_guard guard(mutex_);
    // Index of the last queued frame that is due, or is implausibly far ahead. Every frame before
    // it is passed over as skipped, whatever its own due time.
    std::optional<std::size_t> newest;
    for (std::size_t i = 0; i < frames_.size(); ++i) {
        const qint64 dueAt = frames_[i].dueAt(latencyFrames);
        if (dueAt <= now || dueAt - now > kMaxLead) {
            newest = i;
        }
    }
    if (!newest) {
        return due;
    }
    for (std::size_t i = 0; i < *newest; ++i) {
        passed.push_back(std::move(frames_.front()));
        frames_.pop_front();
    }
    due.skipped = int(passed.size());
    due.frame = std::move(frames_.front());
    frames_.pop_front();
    return due;
}

quint64 NodeFrameQueue::overflowCount() const {
    const std::lock_guard guard(mutex_);
    return overflow_;
}

quint64 NodeFrameQueue::receivedCount() const {
    const std::lock_guard guard(mutex_);
    return received_;
}

std::optional<std::chrono::steady_clock::time_point> NodeFrameQueue::lastArrival() const {
    const std::lock_guard guard(mutex_);
    return lastArrival_;
}

qint64 NodeFrameQueue::period() const {
    const std::lock_guard guard(mutex_);
    return period_;
}

qint64 wallClockTicks() {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    // Example: 1'000'000'000 ns since the epoch is 10'000'000 ticks.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count() / 100;
}

}  // namespace tavorin

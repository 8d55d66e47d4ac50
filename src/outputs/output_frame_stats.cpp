#include "outputs/output_frame_stats.h"

#include <algorithm>

namespace tavorin {

void OutputFrameStats::recordFrame(qint64 slot, Clock::time_point sentAt) {
    const std::lock_guard lock(mutex_);
    ++counts_.framesSent;
    if (last_) {
        counts_.framesLate += std::max<qint64>(0, slot - last_->slot - 1);
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(sentAt - last_->sentAt).count();
        ++counts_.intervalCountsByMs[std::size_t(std::clamp<qint64>(ms, 0, kIntervalBins - 1))];
    }
    last_ = LastFrame{slot, sentAt};
}

void OutputFrameStats::breakRun() {
    const std::lock_guard lock(mutex_);
    last_.reset();
}

void OutputFrameStats::recordSlot() {
    const std::lock_guard lock(mutex_);
    ++counts_.slotsHandled;
}

OutputFrameStats::Snapshot OutputFrameStats::snapshot() const {
    const std::lock_guard lock(mutex_);
    return counts_;
}

}  // namespace tavorin

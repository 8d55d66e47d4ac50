#include "outputs/output_frame_stats.h"

#include "outputs/frame_schedule.h"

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

// A picture presented once its slot has passed left the screen showing the one before for the
// slots in between; slots skipped between two presented pictures were never shown. Before the
// first picture of a run the screen showed nothing to repeat.
void OutputFrameStats::recordPresentation(qint64 slot, Clock::time_point presentedAt) {
    const std::lock_guard lock(mutex_);
    if (lastPresentedSlot_) {
        counts_.framesRepeated += std::max<qint64>(0, FrameSchedule::slotAt(presentedAt) - slot);
        counts_.framesDropped += std::max<qint64>(0, slot - *lastPresentedSlot_ - 1);
    }
    lastPresentedSlot_ = std::max(slot, lastPresentedSlot_.value_or(slot));
}

void OutputFrameStats::breakRun() {
    const std::lock_guard lock(mutex_);
    last_.reset();
    lastPresentedSlot_.reset();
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

#include "capture/frame_slot.h"

namespace tavorin {

void FrameSlot::put(BgraFrame pixels, Clock::time_point arrivedAt) {
    std::optional<CapturedFrame> replaced = CapturedFrame{std::move(pixels), arrivedAt};
    {
        const std::lock_guard lock(mutex_);
        unread_.swap(replaced);
        isFrameExpected_ = false;
    }
    if (replaced) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
    }
}

std::optional<CapturedFrame> FrameSlot::take() {
    std::optional<CapturedFrame> newest;
    const std::lock_guard lock(mutex_);
    unread_.swap(newest);
    return newest;
}

void FrameSlot::expectFrame() {
    const std::lock_guard lock(mutex_);
    isFrameExpected_ = true;
}

bool FrameSlot::isFrameExpected() const {
    const std::lock_guard lock(mutex_);
    return isFrameExpected_;
}

}  // namespace tavorin

#pragma once

#include "render/bgra_buffer.h"

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

namespace tavorin {

// One frame a source delivered: its pixels, never written once delivered (null: the source has
// no picture now), and when it arrived.
struct CapturedFrame {
    BgraFrame pixels;
    std::chrono::steady_clock::time_point arrivedAt;
};

// The hand-off of one source's frames from the thread that captures them to the 30 Hz tick on
// the main thread: it holds only the newest frame not yet read. A frame put while an older one
// is still unread replaces it; the older one is dropped and counted. Neither side ever waits
// for the other's work: each holds the lock only to exchange one pointer, and a dropped frame
// is released outside it. Safe to use from any thread.
class FrameSlot {
public:
    using Clock = std::chrono::steady_clock;

    // Writer: makes `pixels` the newest frame, arrived at `arrivedAt`.
    void put(BgraFrame pixels, Clock::time_point arrivedAt = Clock::now());
    // Reader: the newest frame put since the last take, if any.
    std::optional<CapturedFrame> take();

    // Writer: a frame is being made and will be put (a large pattern being drawn).
    void expectFrame();
    // Reader: whether a frame is expected and was not put yet. Asked before `take`, a false
    // answer cannot miss a frame: whatever was put before it is found by the take.
    bool isFrameExpected() const;

    // Frames replaced before they were read.
    quint64 droppedCount() const { return dropped_.load(std::memory_order_relaxed); }

private:
    mutable std::mutex mutex_;
    std::optional<CapturedFrame> unread_;
    bool isFrameExpected_ = false;
    std::atomic<quint64> dropped_ = 0;
};

}  // namespace tavorin

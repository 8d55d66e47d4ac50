#pragma once

#include "render/bgra_buffer.h"

#include <QtGlobal>

#include <chrono>
#include <deque>
#include <mutex>
#include <optional>

namespace tavorin {

// One received frame waiting to be shown: its pixels, the time it was made for (`timestamp`,
// 100 ns units since the Unix epoch; 0 when the sender set none) and the stream's frame period.
struct TimedFrame {
    static constexpr qint64 kDefaultPeriod = 333'667;  // 1001/30000 s in 100 ns units

    BgraFrame pixels;
    qint64 timestamp = 0;
    qint64 period = kDefaultPeriod;
    std::chrono::steady_clock::time_point arrivedAt;

    // When the frame is due on the node's clock (100 ns units since the Unix epoch) with that
    // latency; 0 (at once) for a frame without a timestamp.
    qint64 dueAt(int latencyFrames) const;
};

// The hand-off of one screen's frames from the receiving thread to the presenting thread, which
// shows each when it is due: at each refresh the newest due frame, the older due frames it
// skipped counted as dropped. Holds at most kMaxFrames (the oldest then dropped). A frame made
// for a time so far ahead of the node's clock that the clocks cannot agree is due at once.
// Safe to use from any thread; neither side waits for the other's work.
class NodeFrameQueue {
public:
    static constexpr std::size_t kMaxFrames = 16;
    // How far ahead of the node's clock a frame may be due before its timestamp is ignored.
    static constexpr qint64 kMaxLead = 20'000'000;  // 2 s in 100 ns units

    struct Due {
        std::optional<TimedFrame> frame;  // the newest due frame, if any
        int skipped = 0;                  // older due frames passed over
    };

    // Receiving thread.
    void put(TimedFrame frame);
    // Presenting thread: the frame to show at `now` (100 ns units since the Unix epoch).
    Due takeDue(qint64 now, int latencyFrames);
    // Frames dropped because the queue was full.
    quint64 overflowCount() const;
    // Frames put so far, and when the last one arrived.
    quint64 receivedCount() const;
    std::optional<std::chrono::steady_clock::time_point> lastArrival() const;
    // The stream's frame period, as the last frame gave it.
    qint64 period() const;

private:
    mutable std::mutex mutex_;
    std::deque<TimedFrame> frames_;
    quint64 overflow_ = 0;
    quint64 received_ = 0;
    std::optional<std::chrono::steady_clock::time_point> lastArrival_;
    qint64 period_ = TimedFrame::kDefaultPeriod;
};

// The wall clock in 100 ns units since the Unix epoch, NDI's convention.
qint64 wallClockTicks();

}  // namespace tavorin

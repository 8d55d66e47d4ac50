// Which received frame a screen shows at a refresh: the newest that is due.
#include "node/node_frame_queue.h"

#include <gtest/gtest.h>

#include <limits>

namespace tavorin {
namespace {

constexpr qint64 kPeriod = TimedFrame::kDefaultPeriod;
constexpr qint64 kStart = 17'000'000'000'000'000;  // a time in 2023, 100 ns units

TimedFrame stamped(qint64 timestamp) {
    TimedFrame frame;
    frame.pixels = std::make_shared<const BgraBuffer>(*BgraBuffer::allocate(1, 1));
    frame.timestamp = timestamp;
    frame.arrivedAt = std::chrono::steady_clock::now();
    return frame;
}

// Frames made for kStart + n periods, shown two periods later.
TEST(NodeFrameQueueTest, TheNewestDueFrameIsShownAndTheOlderDueOnesAreDropped) {
    NodeFrameQueue queue;
    for (int n = 0; n < 4; ++n) {
        queue.put(stamped(kStart + n * kPeriod));
    }
    const struct {
        qint64 now;
        std::optional<qint64> shown;
        int skipped;
    } steps[] = {
        {kStart + kPeriod, std::nullopt, 0},          // nothing due yet
        {kStart + 2 * kPeriod, kStart, 0},            // frame 0 due at once
        {kStart + 2 * kPeriod + 10, std::nullopt, 0},  // repeated: nothing new
        {kStart + 4 * kPeriod, kStart + 2 * kPeriod, 1},  // 1 and 2 due: 2 shown, 1 dropped
        {kStart + 9 * kPeriod, kStart + 3 * kPeriod, 0},
        {kStart + 10 * kPeriod, std::nullopt, 0},
    };
    for (const auto& step : steps) {
        const NodeFrameQueue::Due due = queue.takeDue(step.now, 2);
        EXPECT_EQ(due.frame ? std::optional(due.frame->timestamp) : std::nullopt, step.shown)
            << (step.now - kStart) / kPeriod;
        EXPECT_EQ(due.skipped, step.skipped) << (step.now - kStart) / kPeriod;
    }
    EXPECT_EQ(queue.receivedCount(), 4u);
}

// No timestamp, or NDI's "undefined", or one so far ahead that the clocks cannot agree: shown
// on arrival.
TEST(NodeFrameQueueTest, FramesWithoutAUsableTimestampAreDueAtOnce) {
    for (const qint64 timestamp :
         {qint64(0), std::numeric_limits<qint64>::max(), kStart + 10 * NodeFrameQueue::kMaxLead}) {
        NodeFrameQueue queue;
        queue.put(stamped(timestamp));
        const NodeFrameQueue::Due due = queue.takeDue(kStart, 10);
        ASSERT_TRUE(due.frame.has_value()) << timestamp;
        EXPECT_EQ(due.frame->timestamp, timestamp);
    }
}

TEST(NodeFrameQueueTest, AFullQueueDropsItsOldestFrame) {
    NodeFrameQueue queue;
    for (std::size_t n = 0; n < NodeFrameQueue::kMaxFrames + 3; ++n) {
        queue.put(stamped(kStart + qint64(n) * kPeriod));
    }
    EXPECT_EQ(queue.overflowCount(), 3u);
    const NodeFrameQueue::Due due = queue.takeDue(kStart + 4 * kPeriod, 0);
    ASSERT_TRUE(due.frame.has_value());
    EXPECT_EQ(due.frame->timestamp, kStart + 4 * kPeriod);
    EXPECT_EQ(due.skipped, 1);  // frame 3; frames 0 to 2 went when the queue was full
}

}  // namespace
}  // namespace tavorin

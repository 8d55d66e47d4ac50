#include "outputs/output_frame_stats.h"
#include "outputs/frame_schedule.h"

#include <gtest/gtest.h>

namespace tavorin {
namespace {

using std::chrono::milliseconds;
using Clock = OutputFrameStats::Clock;

TEST(FrameSchedule, SlotsFollowEachOtherAt2997Hertz) {
    const qint64 first = FrameSchedule::slotAt(Clock::now());
    for (const qint64 slot : {first, first + 1, first + 29, first + 30000}) {
        EXPECT_EQ(FrameSchedule::slotAt(FrameSchedule::dueTime(slot)), slot);
        EXPECT_EQ(FrameSchedule::slotAt(FrameSchedule::dueTime(slot) - std::chrono::nanoseconds(1)),
                  slot - 1);
    }
    // 30000 frames take exactly 1001 seconds.
    const auto span = FrameSchedule::dueTime(first + 30000) - FrameSchedule::dueTime(first);
    EXPECT_NEAR(std::chrono::duration<double>(span).count(), 1001.0, 1e-6);
}

TEST(OutputFrameStats, CountsFramesSkippedSlotsAndIntervals) {
    OutputFrameStats stats;
    const Clock::time_point start = Clock::now();
    stats.recordFrame(10, start);
    stats.recordFrame(11, start + milliseconds(33));
    stats.recordFrame(14, start + milliseconds(133));  // slots 12 and 13 passed without a frame
    stats.breakRun();                                  // closed for a while
    stats.recordFrame(100, start + milliseconds(5000));
    stats.recordFrame(101, start + milliseconds(5034));
    stats.recordFrame(102, start + milliseconds(7000));  // longer than the last bin

    const OutputFrameStats::Snapshot snapshot = stats.snapshot();
    EXPECT_EQ(snapshot.framesSent, 6);
    EXPECT_EQ(snapshot.framesLate, 2);
    std::vector<qint64> expected(OutputFrameStats::kIntervalBins, 0);
    expected[33] = 1;
    expected[34] = 1;
    expected[100] = 1;
    expected[OutputFrameStats::kIntervalBins - 1] = 1;
    EXPECT_EQ(snapshot.intervalCountsByMs, expected);
}

}  // namespace
}  // namespace tavorin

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

// Each picture is presented at a time within (or after) the schedule: presented while its own
// slot is under way it is on time; presented in a later slot, the screen showed the picture
// before for the slots in between; slots never presented were dropped.
TEST(OutputFrameStats, PresentationsAreMeasuredAgainstTheSchedule) {
    const qint64 first = FrameSchedule::slotAt(Clock::now()) + 10;
    const auto within = [](qint64 slot) { return FrameSchedule::dueTime(slot) + milliseconds(5); };
    OutputFrameStats stats;
    const struct {
        qint64 slot;
        Clock::time_point presentedAt;
    } presentations[] = {
        {first, within(first + 3)},      // the first of a run: nothing was shown before it
        {first + 1, within(first + 1)},  // on time
        {first + 2, within(first + 4)},  // two slots late: the picture before shown twice more
        {first + 5, within(first + 5)},  // slots first + 3 and first + 4 dropped
        {first + 6, within(first + 6)},
    };
    for (const auto& p : presentations) {
        stats.recordFrame(p.slot, p.presentedAt);
        stats.recordPresentation(p.slot, p.presentedAt);
    }
    EXPECT_EQ(stats.snapshot().framesRepeated, 2);
    EXPECT_EQ(stats.snapshot().framesDropped, 2);

    stats.breakRun();  // the screen was gone for a while
    stats.recordPresentation(first + 50, within(first + 52));
    stats.recordPresentation(first + 53, within(first + 53));
    EXPECT_EQ(stats.snapshot().framesRepeated, 2);
    EXPECT_EQ(stats.snapshot().framesDropped, 4);
}

TEST(OutputFrameStats, OutputsThatDoNotPresentCountNothingRepeatedOrDropped) {
    OutputFrameStats stats;
    const Clock::time_point start = Clock::now();
    stats.recordFrame(1, start);
    stats.recordFrame(5, start + milliseconds(400));
    EXPECT_EQ(stats.snapshot().framesRepeated, 0);
    EXPECT_EQ(stats.snapshot().framesDropped, 0);
}

}  // namespace
}  // namespace tavorin

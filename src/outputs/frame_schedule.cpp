#include "outputs/frame_schedule.h"

namespace tavorin {
namespace {

// One frame period, 1001/30000 s, is this many thirds of a nanosecond.
constexpr qint64 kPeriodThirdsOfNs = 100'100'000;

FrameSchedule::Clock::time_point origin() {
    static const FrameSchedule::Clock::time_point first = FrameSchedule::Clock::now();
    return first;
}

}  // namespace

qint64 FrameSchedule::slotAt(Clock::time_point time) {
    const qint64 ns = std::chrono::duration_cast<std::chrono::nanoseconds>(time - origin()).count();
    const qint64 thirds = ns * 3;
    // Rounds towards minus infinity for times before the origin too.
    return thirds >= 0 ? thirds / kPeriodThirdsOfNs
                       : -((-thirds + kPeriodThirdsOfNs - 1) / kPeriodThirdsOfNs);
}

FrameSchedule::Clock::time_point FrameSchedule::dueTime(qint64 slot) {
    const qint64 thirds = slot * kPeriodThirdsOfNs;
    // Rounded up, so that the slot under way at its due time is the slot itself.
    const qint64 ns = thirds >= 0 ? (thirds + 2) / 3 : -(-thirds / 3);
    return origin() + std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(ns));
}

}  // namespace tavorin

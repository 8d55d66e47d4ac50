#include "outputs/frame_schedule.h"

namespace tavorin {
namespace {

// One frame period, 1001/30000 s, is this many thirds of a nanosecond.
constexpr qint64 kPeriodThirdsOfNs = 100'100'000;

struct Origin {
    FrameSchedule::Clock::time_point steady;
    std::chrono::system_clock::time_point wall;
};

const Origin& originOnBothClocks() {
    static const Origin first{FrameSchedule::Clock::now(), std::chrono::system_clock::now()};
    return first;
}

FrameSchedule::Clock::time_point origin() {
    return originOnBothClocks().steady;
}

// From the origin to `slot`, rounded up as dueTime rounds it.
std::chrono::nanoseconds sinceOrigin(qint64 slot) {
    const qint64 thirds = slot * kPeriodThirdsOfNs;
    return std::chrono::nanoseconds(thirds >= 0 ? (thirds + 2) / 3 : -(-thirds / 3));
}

}  // namespace

qint64 FrameSchedule::slotAt(Clock::time_point time) {
    const qint64 ns = std::chrono::duration_cast<std::chrono::nanoseconds>(time - origin()).count();
    const qint64 thirds = ns * 3;
    // Rounds towards minus infinity for times before the origin too.
    return thirds >= 0 ? thirds / kPeriodThirdsOfNs
                       : -((-thirds + kPeriodThirdsOfNs - 1) / kPeriodThirdsOfNs);
}

// Rounded up, so that the slot under way at its due time is the slot itself.
FrameSchedule::Clock::time_point FrameSchedule::dueTime(qint64 slot) {
    return origin() + std::chrono::duration_cast<Clock::duration>(sinceOrigin(slot));
}

std::chrono::system_clock::time_point FrameSchedule::wallClockTime(qint64 slot) {
    return originOnBothClocks().wall +
           std::chrono::duration_cast<std::chrono::system_clock::duration>(sinceOrigin(slot));
}

}  // namespace tavorin

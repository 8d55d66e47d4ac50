#pragma once

#include <QtGlobal>

#include <chrono>

namespace tavorin {

// The 29.97 Hz schedule every output of the process sends by: slot n is due n frame periods
// (1001/30000 s) after one origin shared by the whole process, so that all outputs draw and send
// each frame at the same moment, and one that falls behind skips to the current slot instead of
// running late for ever.
class FrameSchedule {
public:
    using Clock = std::chrono::steady_clock;

    // The slot under way at `time`: the last one due at or before it.
    static qint64 slotAt(Clock::time_point time);
    // When `slot` is due.
    static Clock::time_point dueTime(qint64 slot);
    // When `slot` is due on the wall clock: the time of the tick whose frame the slot carries.
    // The schedule's origin is read on both clocks at once, so slots keep their spacing exactly.
    static std::chrono::system_clock::time_point wallClockTime(qint64 slot);
};

}  // namespace tavorin

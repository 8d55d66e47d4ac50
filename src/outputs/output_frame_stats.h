#pragma once

#include <QtGlobal>

#include <chrono>
#include <mutex>
#include <optional>
#include <vector>

namespace tavorin {

// The frames one output has sent: how many, how many slots of the frame schedule it missed, and
// how long passed between consecutive frames. Written by the output's session thread, read from
// any thread; every figure counts from the start of the output.
class OutputFrameStats {
public:
    using Clock = std::chrono::steady_clock;

    // Intervals are counted in whole milliseconds (rounded down); longer ones share the last bin.
    static constexpr int kIntervalBins = 1000;

    struct Snapshot {
        qint64 framesSent = 0;
        // Slots of the frame schedule that passed without a frame because the output was still
        // busy with an earlier one.
        qint64 framesLate = 0;
        // Element i: intervals between consecutive frames of i to i + 1 milliseconds.
        std::vector<qint64> intervalCountsByMs;
        // Slots of the frame schedule the output's thread has handled, sent or not: it grows
        // 29.97 times a second for as long as the thread is not stuck.
        qint64 slotsHandled = 0;
        // Outputs that present on a screen: slots in which the screen went on showing the picture
        // of an earlier slot because the new one was presented after its slot had passed, and
        // slots whose picture was never presented. Always 0 for the others.
        qint64 framesRepeated = 0;
        qint64 framesDropped = 0;
        bool operator==(const Snapshot&) const = default;
    };

    // One frame went out at `sentAt`, in schedule slot `slot`.
    void recordFrame(qint64 slot, Clock::time_point sentAt);
    // The picture of `slot` appeared on the screen at `presentedAt`; follows recordFrame for
    // outputs that present on a screen.
    void recordPresentation(qint64 slot, Clock::time_point presentedAt);
    // The output stopped sending for a while (closed, nothing to draw): the next frame starts a
    // new run, so the pause counts neither as late slots nor as an interval.
    void breakRun();
    // The output's thread handled one more slot of the frame schedule.
    void recordSlot();

    Snapshot snapshot() const;

private:
    struct LastFrame {
        qint64 slot;
        Clock::time_point sentAt;
    };

    mutable std::mutex mutex_;
    Snapshot counts_{0, 0, std::vector<qint64>(kIntervalBins, 0)};
    std::optional<LastFrame> last_;
    std::optional<qint64> lastPresentedSlot_;
};

}  // namespace tavorin

#pragma once

#include <QUuid>
#include <QtGlobal>

#include <deque>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace tavorin {

// Keeps the outputs that show the same picture (a canvas) slowing down together when the machine
// cannot draw and send every frame of every output, so that they show the same moments; outputs
// of other pictures keep their own rate, however slow one destination is. Each output counts the
// slots it was ready for (it sent a frame, or was told to leave the slot out); an output may
// send frames at about the rate of the output of its group ready for the fewest slots over the
// last three seconds (plus one frame and 2 %). It earns its
// frames at that rate slot by slot, so that it leaves slots out evenly rather than in bursts,
// and the time it would have spent goes to the others. While every output keeps up, none is
// held back.
//
// An output that sent nothing for two seconds (nothing to draw, a destination that stopped
// taking frames) holds nobody back, nor does one that has not been ready for a whole window yet.
// Outputs are told apart by an address of their own (their session). Safe to call from every
// session thread.
class OutputRateBalancer {
public:
    static constexpr qint64 kWindowSlots = 90;
    // The latest slots are left out of the comparison: other outputs may still be sending them.
    static constexpr qint64 kSettlingSlots = 2;
    static constexpr qint64 kStalledSlots = 60;

    // The balancer every output session of the process uses.
    static OutputRateBalancer& shared();

    // Whether `output`, ready to send a frame of `group` (the canvas it shows), may send it in
    // `slot`; asked once for each slot it is ready for, in order. An output whose group changed
    // starts anew.
    bool maySend(const void* output, const QUuid& group, qint64 slot);
    void recordSent(const void* output, qint64 slot);
    // The output stops sending; when it is ready again it starts anew.
    void leave(const void* output);

private:
    struct Sender {
        QUuid group;
        qint64 firstSlot;
        std::deque<qint64> readySlots;  // oldest first, only those the window can still reach
        std::optional<qint64> lastSentSlot;
        double credit = 1;      // frames it may send now: one, and what it earned beyond
        qint64 creditSlot = 0;  // the slot the credit was last brought up to
    };

    // Frames per slot that `output` may send: the readiness of the slowest other output of its
    // group, with a margin; nothing when no other output counts.
    std::optional<double> allowedRate(const void* output, const QUuid& group, qint64 slot) const;

    mutable std::mutex mutex_;
    std::unordered_map<const void*, Sender> senders_;
};

}  // namespace tavorin

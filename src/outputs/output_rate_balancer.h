#pragma once

#include <QtGlobal>

#include <deque>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace tavorin {

// Keeps the outputs of the process slowing down together when the machine cannot draw and send
// every frame of every output. An output may send at most about as many frames as the slowest
// output sent over the last three seconds (plus one frame and 2 %): it earns the right to a frame
// at that rate, slot by slot, so that it leaves slots out evenly rather than in bursts, and the
// time it would have spent goes to the others. While every output keeps up, none is held back.
//
// Outputs are told apart by an address of their own (their session). One that sent nothing for
// half a second (closed, nothing to draw) does not hold the others back, nor does one that has
// not been sending for a whole window yet. Safe to call from every session thread.
class OutputRateBalancer {
public:
    static constexpr qint64 kWindowSlots = 90;
    // The latest slots are left out of the comparison: other outputs may still be sending them.
    static constexpr qint64 kSettlingSlots = 2;
    static constexpr qint64 kStalledSlots = 15;

    // The balancer every output session of the process uses.
    static OutputRateBalancer& shared();

    // Whether `output` may send a frame in `slot`; asked once for each slot it sends in or
    // leaves out, in order.
    bool maySend(const void* output, qint64 slot);
    void recordSent(const void* output, qint64 slot);
    // The output stops sending; when it sends again it starts anew.
    void leave(const void* output);

private:
    struct Sender {
        qint64 firstSlot;
        std::deque<qint64> sentSlots;  // oldest first, only those the window can still reach
        double credit = 1;             // frames it may send now: one, and what it earned beyond
        qint64 creditSlot = 0;         // the slot the credit was last brought up to
    };

    // Frames per slot that `output` may send: that of the slowest other output, with a margin.
    std::optional<double> allowedRate(const void* output, qint64 slot) const;

    mutable std::mutex mutex_;
    std::unordered_map<const void*, Sender> senders_;
};

}  // namespace tavorin

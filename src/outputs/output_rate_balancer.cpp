/*
 * Keeps, for each session address, the slots it was ready for, trimmed to what the window can
 * reach. maySend builds up fractional credit at the rate the slowest other counting sender of the
 * group allows, and spends one credit for each frame. recordSent feeds the stalled test, and leave
 * forgets the sender. One mutex guards the map.
 */
#include "outputs/output_rate_balancer.h"

#include <algorithm>

namespace tavorin {
namespace {

// Slots after `after` up to and including `upTo`.
qint64 slotsBetween(const std::deque<qint64>& ready, qint64 after, qint64 upTo) {
    return std::count_if(ready.cbegin(), ready.cend(),
                         [&](qint64 slot) { return slot > after && slot <= upTo; });
}

}  // namespace

OutputRateBalancer& OutputRateBalancer::shared() {
    // A function-local static, so its construction happens once even when several session threads
    // call this first.
    static OutputRateBalancer balancer;
    return balancer;
}

bool OutputRateBalancer::maySend(const void* output, const QUuid& group, qint64 slot) {
    const std::lock_guard lock(mutex_);
    Sender& sender =
        senders_.try_emplace(output, Sender{group, slot, {}, {}, 1, slot}).first->second;
    if (sender.group != group) {
        // A new group drops the old history and credit.
        sender = Sender{group, slot, {}, {}, 1, slot};
    }
    sender.readySlots.push_back(slot);
    // Never empties the deque: the slot just pushed is newer than the bound. At slot 1000, slots
    // up to 908 are dropped.
    while (sender.readySlots.front() <= slot - kWindowSlots - kSettlingSlots) {
        sender.readySlots.pop_front();
    }
    const std::optional<double> rate = allowedRate(output, group, slot);
    if (!rate || *rate >= 1) {
        sender.credit = 1;
    } else {
        // Capped at 1 + rate so saved credit cannot become a burst. With rate 0.5 and credit 0
        // after sending in slot 10, slot 11 reaches 0.5 and is refused, and slot 12 reaches 1 and
        // sends.
        sender.credit =
            std::min(1 + *rate, sender.credit + double(slot - sender.creditSlot) * *rate);
    }
    sender.creditSlot = slot;
    if (sender.credit < 1) {
        return false;
    }
    sender.credit -= 1;
    return true;
}

void OutputRateBalancer::recordSent(const void* output, qint64 slot) {
    const std::lock_guard lock(mutex_);
    senders_.try_emplace(output, Sender{{}, slot, {slot}, {}, 1, slot}).first->second.lastSentSlot =
        slot;
}

void OutputRateBalancer::leave(const void* output) {
    const std::lock_guard lock(mutex_);
    senders_.erase(output);
}

// Call with the senders locked.
std::optional<double> OutputRateBalancer::allowedRate(const void* output, const QUuid& group,
                                                      qint64 slot) const {
    constexpr double kMargin = 1.02;
    // At slot 1000 this compares slots 909 to 998: the window of 90, less the 2 still settling.
    const qint64 upTo = slot - kSettlingSlots;
    const qint64 after = upTo - kWindowSlots;
    std::optional<qint64> slowest;
    for (const auto& [other, sender] : senders_) {
        // Only other senders of the group count, and only if they have been here a whole window
        // and sent within the last 60 slots.
        const bool counts = other != output && sender.group == group && sender.firstSlot <= after &&
                            sender.lastSentSlot && *sender.lastSentSlot >= slot - kStalledSlots;
        if (counts) {
            const qint64 ready = slotsBetween(sender.readySlots, after, upTo);
            slowest = std::min(slowest.value_or(ready), ready);
        }
    }
    if (!slowest) {
        return std::nullopt;
    }
    // With the slowest ready 44 times, the rate is 45 × 1.02 / 90 ≈ 0.51 frames per slot.
    return double(*slowest + 1) * kMargin / double(kWindowSlots);
}

}  // namespace tavorin

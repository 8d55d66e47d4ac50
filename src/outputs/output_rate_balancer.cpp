#include "outputs/output_rate_balancer.h"

#include <algorithm>

namespace tavorin {
namespace {

// Frames sent in the slots after `after` up to and including `upTo`.
qint64 sentBetween(const std::deque<qint64>& sentSlots, qint64 after, qint64 upTo) {
    return std::count_if(sentSlots.cbegin(), sentSlots.cend(),
                         [&](qint64 slot) { return slot > after && slot <= upTo; });
}

}  // namespace

OutputRateBalancer& OutputRateBalancer::shared() {
    static OutputRateBalancer balancer;
    return balancer;
}

bool OutputRateBalancer::maySend(const void* output, qint64 slot) {
    const std::lock_guard lock(mutex_);
    const auto own = senders_.find(output);
    if (own == senders_.end()) {
        return true;
    }
    Sender& sender = own->second;
    const std::optional<double> rate = allowedRate(output, slot);
    if (!rate || *rate >= 1) {
        sender.credit = 1;
    } else {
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

// Call with the senders locked.
std::optional<double> OutputRateBalancer::allowedRate(const void* output, qint64 slot) const {
    constexpr double kMargin = 1.02;
    const qint64 upTo = slot - kSettlingSlots;
    const qint64 after = upTo - kWindowSlots;
    std::optional<qint64> slowest;
    for (const auto& [other, sender] : senders_) {
        const bool comparable = other != output && sender.firstSlot <= after &&
                                sender.sentSlots.back() >= slot - kStalledSlots;
        if (comparable) {
            const qint64 sent = sentBetween(sender.sentSlots, after, upTo);
            slowest = std::min(slowest.value_or(sent), sent);
        }
    }
    if (!slowest) {
        return std::nullopt;
    }
    return double(*slowest + 1) * kMargin / double(kWindowSlots);
}

void OutputRateBalancer::recordSent(const void* output, qint64 slot) {
    const std::lock_guard lock(mutex_);
    Sender& sender = senders_.try_emplace(output, Sender{slot, {}, 0, slot}).first->second;
    sender.sentSlots.push_back(slot);
    while (sender.sentSlots.front() <= slot - kWindowSlots - kSettlingSlots) {
        sender.sentSlots.pop_front();
    }
}

void OutputRateBalancer::leave(const void* output) {
    const std::lock_guard lock(mutex_);
    senders_.erase(output);
}

}  // namespace tavorin

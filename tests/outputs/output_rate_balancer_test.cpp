#include "outputs/output_rate_balancer.h"

#include <gtest/gtest.h>

namespace tavorin {
namespace {

constexpr qint64 kStart = 1000;

// Two outputs: `fast` could send every slot, `slow` manages only every `slowEvery`-th. Runs the
// slots from `begin` up to `end` with `fast` asking the balancer first; returns the frames each
// sent in the last window.
struct Pair {
    OutputRateBalancer balancer;
    QUuid fastGroup = QUuid::createUuid();
    QUuid slowGroup = fastGroup;
    int fast = 0;
    int slow = 0;
    qint64 fastSent = 0;
    qint64 slowSent = 0;

    void run(qint64 end, int slowEvery, qint64 countFrom, qint64 begin = kStart) {
        for (qint64 slot = begin; slot < end; ++slot) {
            if (balancer.maySend(&fast, fastGroup, slot)) {
                balancer.recordSent(&fast, slot);
                fastSent += slot >= countFrom ? 1 : 0;
            }
            if (slowEvery > 0 && slot % slowEvery == 0 &&
                balancer.maySend(&slow, slowGroup, slot)) {
                balancer.recordSent(&slow, slot);
                slowSent += slot >= countFrom ? 1 : 0;
            }
        }
    }
};

TEST(OutputRateBalancer, OutputsThatKeepUpAreNeverHeldBack) {
    Pair pair;
    pair.run(kStart + 600, 1, kStart);
    EXPECT_EQ(pair.fastSent, 600);
    EXPECT_EQ(pair.slowSent, 600);
}

// By design the faster output may lead by one frame in a window and 2 %.
TEST(OutputRateBalancer, AnOutputAheadOfTheSlowestSlowsToItsRate) {
    for (const int slowEvery : {2, 3, 5}) {
        Pair pair;
        const qint64 end = kStart + 20 * OutputRateBalancer::kWindowSlots;
        pair.run(end, slowEvery, end - 10 * OutputRateBalancer::kWindowSlots);
        EXPECT_EQ(pair.slowSent, 10 * OutputRateBalancer::kWindowSlots / slowEvery);
        EXPECT_GE(pair.fastSent, pair.slowSent) << slowEvery;
        const double windows = 10;
        EXPECT_LE(double(pair.fastSent), (double(pair.slowSent) + windows) * 1.02 + 1) << slowEvery;
    }
}

// An output that stopped sending, has not sent for a whole window yet, or left holds nobody back.
TEST(OutputRateBalancer, OnlyOutputsSendingForAWholeWindowCount) {
    Pair stalled;
    stalled.run(kStart + 300, 3, kStart);
    for (qint64 slot = kStart + 300 + OutputRateBalancer::kStalledSlots; slot < kStart + 400;
         ++slot) {
        ASSERT_TRUE(stalled.balancer.maySend(&stalled.fast, stalled.fastGroup, slot)) << slot;
        stalled.balancer.recordSent(&stalled.fast, slot);
    }

    Pair young;
    young.run(kStart + 300, 0, kStart);
    young.balancer.recordSent(&young.slow, kStart + 300);
    EXPECT_TRUE(young.balancer.maySend(&young.fast, young.fastGroup, kStart + 301));

    Pair left;
    left.run(kStart + 300, 3, kStart);
    left.balancer.leave(&left.slow);
    EXPECT_TRUE(left.balancer.maySend(&left.fast, left.fastGroup, kStart + 300));
}

// Outputs of different canvases keep their own rates; an output that moves to the slow one's
// canvas starts anew there, and is held back from then on.
TEST(OutputRateBalancer, OnlyOutputsOfTheSameGroupAreHeldBackTogether) {
    Pair apart;
    apart.slowGroup = QUuid::createUuid();
    const qint64 end = kStart + 20 * OutputRateBalancer::kWindowSlots;
    apart.run(end, 3, end - 10 * OutputRateBalancer::kWindowSlots);
    EXPECT_EQ(apart.fastSent, 10 * OutputRateBalancer::kWindowSlots);

    apart.fastGroup = apart.slowGroup;
    apart.fastSent = 0;
    apart.slowSent = 0;
    apart.run(end + 20 * OutputRateBalancer::kWindowSlots, 3,
              end + 10 * OutputRateBalancer::kWindowSlots, end);
    EXPECT_LE(double(apart.fastSent), (double(apart.slowSent) + 10) * 1.02 + 1);
}

}  // namespace
}  // namespace tavorin

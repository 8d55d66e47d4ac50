#include "render/bgra_buffer_pool.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace tavorin {
namespace {

std::vector<BgraBuffer> takeSeveral(BgraBufferPool& pool, int count, int width = 8,
                                    int height = 4) {
    std::vector<BgraBuffer> buffers;
    for (int i = 0; i < count; ++i) {
        std::optional<BgraBuffer> buffer = pool.take(width, height);
        EXPECT_TRUE(buffer);
        buffers.push_back(std::move(*buffer));
    }
    return buffers;
}

// Frames drawn in turn, three held at once, use the same three blocks however long it goes on,
// and a taken buffer may be drawn into.
TEST(BgraBufferPool, SteadyUseReusesTheSameBlocks) {
    BgraBufferPool pool;
    std::set<const uchar*> blocks;
    for (const BgraBuffer& buffer : takeSeveral(pool, 3)) {
        EXPECT_TRUE(buffer.ownsBytes());
        EXPECT_EQ(buffer.bytesPerLine(), 8 * 4);
        blocks.insert(buffer.constBits());
    }
    EXPECT_EQ(pool.spareCount(), 3u);
    for (std::size_t round = 0; round < 2 * BgraBufferPool::kIdleTakes; ++round) {
        for (const BgraBuffer& buffer : takeSeveral(pool, 3)) {
            EXPECT_TRUE(blocks.contains(buffer.constBits())) << "round " << round;
        }
    }
    EXPECT_EQ(pool.spareCount(), 3u);
}

// The blocks of a size nobody asks for any more are given back once other sizes have been
// asked for long enough; one still in use is given back when it comes back.
TEST(BgraBufferPool, GivesBackTheBlocksOfSizesNoLongerAskedFor) {
    BgraBufferPool pool;
    takeSeveral(pool, 4);
    std::optional<BgraBuffer> held = pool.take(8, 4);
    EXPECT_EQ(pool.spareCount(), 3u);
    for (std::size_t take = 0; take <= BgraBufferPool::kIdleTakes; ++take) {
        takeSeveral(pool, 1, 2, 2);
    }
    EXPECT_EQ(pool.spareCount(), 1u);  // the 2 × 2 block
    held.reset();
    EXPECT_EQ(pool.spareCount(), 1u);
    EXPECT_FALSE(pool.take(0, 4));
}

// A pool of one stream of frames (a capture source) keeps blocks of the size asked for last
// only: a change of size gives back the spares at once, and a block of the old size when it
// comes back. A pool of several streams keeps them while they may be asked for again.
TEST(BgraBufferPool, AStreamPoolKeepsBlocksOfTheLastSizeOnly) {
    struct Case {
        BgraBufferPool::Sizes sizes;
        std::size_t sparesAfterTheChange;
        std::size_t sparesWhenTheOldComesBack;
    };
    for (const Case& c :
         {Case{BgraBufferPool::Sizes::lastOnly, 0, 0}, Case{BgraBufferPool::Sizes::lately, 5, 6}}) {
        BgraBufferPool pool(c.sizes);
        takeSeveral(pool, 6);
        EXPECT_EQ(pool.spareCount(), 6u);
        std::optional<BgraBuffer> held = pool.take(8, 4);
        std::optional<BgraBuffer> resized = pool.take(16, 8);
        EXPECT_EQ(pool.spareCount(), c.sparesAfterTheChange);
        held.reset();
        EXPECT_EQ(pool.spareCount(), c.sparesWhenTheOldComesBack);
        resized.reset();
        EXPECT_EQ(pool.spareCount(), c.sparesWhenTheOldComesBack + 1);
    }
}

// A frame is let go by whichever thread reads it last, also after the pool is gone.
TEST(BgraBufferPool, ABufferComesBackFromAnyThreadAndMayOutliveItsPool) {
    BgraBuffer buffer;
    {
        BgraBufferPool pool;
        buffer = pool.take(4, 4).value_or(BgraBuffer());
        std::optional<BgraBuffer> elsewhere = pool.take(4, 4);
        ASSERT_TRUE(elsewhere);
        std::thread([frame = std::move(*elsewhere)]() mutable { frame = BgraBuffer(); }).join();
        EXPECT_EQ(pool.spareCount(), 1u);
    }
    ASSERT_FALSE(buffer.isNull());
    buffer.bits()[0] = 1;
    buffer = BgraBuffer();
}

}  // namespace
}  // namespace tavorin

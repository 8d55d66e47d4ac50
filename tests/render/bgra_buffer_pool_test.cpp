#include "render/bgra_buffer_pool.h"

#include <gtest/gtest.h>

#include <set>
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

TEST(BgraBufferPool, ABufferMayOutliveItsPool) {
    BgraBuffer buffer;
    {
        BgraBufferPool pool;
        buffer = pool.take(4, 4).value_or(BgraBuffer());
    }
    ASSERT_FALSE(buffer.isNull());
    buffer.bits()[0] = 1;
    buffer = BgraBuffer();
}

}  // namespace
}  // namespace tavorin

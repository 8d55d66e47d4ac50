/*
 * Checks FrameBufferPool. A released buffer returns to the pool as a spare and is handed out again
 * for the same size. At most kSpareCount spares are kept, and only of the size most recently asked
 * for. Buffers stay usable after the pool is gone and may be released from any thread.
 */
#include "capture/frame_buffer_pool.h"

#include <gtest/gtest.h>

#include <thread>

namespace tavorin {
namespace {

TEST(FrameBufferPoolTest, AFrameLetGoIsTakenAgainForTheSameSize) {
    FrameBufferPool pool;
    std::optional<BgraBuffer> first = pool.take(64, 32);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->width(), 64);
    EXPECT_EQ(first->height(), 32);
    // 64 pixels of 4 bytes give 256 bytes per row, with no padding.
    EXPECT_EQ(first->bytesPerLine(), 256);
    const uchar* bits = first->constBits();
    first.reset();
    EXPECT_EQ(pool.spareCount(), 1u);
    const std::optional<BgraBuffer> again = pool.take(64, 32);
    EXPECT_EQ(again->constBits(), bits);
    EXPECT_EQ(pool.spareCount(), 0u);
}

TEST(FrameBufferPoolTest, KeepsFewSparesAndOnlyOfTheLastSize) {
    FrameBufferPool pool;
    std::vector<BgraBuffer> taken;
    for (std::size_t i = 0; i < FrameBufferPool::kSpareCount + 3; ++i) {
        taken.push_back(*pool.take(8, 8));
    }
    taken.clear();
    EXPECT_EQ(pool.spareCount(), FrameBufferPool::kSpareCount);
    std::optional<BgraBuffer> other = pool.take(16, 8);
    EXPECT_EQ(pool.spareCount(), 0u);
    std::optional<BgraBuffer> old = pool.take(16, 8);
    other.reset();
    EXPECT_EQ(pool.spareCount(), 1u);
}

TEST(FrameBufferPoolTest, FramesOutliveThePoolAndComeBackFromAnyThread) {
    std::optional<BgraBuffer> kept;
    {
        FrameBufferPool pool;
        kept = pool.take(4, 4);
        std::optional<BgraBuffer> elsewhere = pool.take(4, 4);
        // Releasing a buffer on another thread still returns it to the pool as a spare.
        std::thread([frame = std::move(*elsewhere)]() mutable { frame = BgraBuffer(); }).join();
        EXPECT_EQ(pool.spareCount(), 1u);
    }
    kept->bits()[0] = 1;  // still valid; freed when it goes
    // A zero width yields no buffer.
    EXPECT_FALSE(FrameBufferPool().take(0, 4).has_value());
}

}  // namespace
}  // namespace tavorin

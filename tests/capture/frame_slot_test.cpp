#include "capture/frame_slot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace tavorin {
namespace {

// A one-pixel frame whose blue byte is `number`, counting its release in `released`.
std::shared_ptr<const BgraBuffer> numberedFrame(uchar number, std::atomic<int>& released) {
    auto* pixel = new uchar[4]{number, 0, 0, 255};
    std::optional<BgraBuffer> buffer = BgraBuffer::wrap(pixel, 1, 1, 4, [pixel, &released] {
        delete[] pixel;
        released.fetch_add(1);
    });
    return std::make_shared<const BgraBuffer>(std::move(*buffer));
}

TEST(FrameSlot, AReaderGetsTheNewestFrameOnceWithItsArrivalTime) {
    std::atomic<int> released = 0;
    FrameSlot slot;
    EXPECT_FALSE(slot.take().has_value());

    const auto arrivedAt = FrameSlot::Clock::now();
    slot.put(numberedFrame(7, released), arrivedAt);
    const std::optional<CapturedFrame> frame = slot.take();
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->pixels->constBits()[0], 7);
    EXPECT_EQ(frame->arrivedAt, arrivedAt);
    EXPECT_FALSE(slot.take().has_value());
    EXPECT_EQ(slot.droppedCount(), 0u);
}

// The writer runs to its end while nobody reads: it never waits for the reader, every frame but
// the newest is dropped, counted and given back, and the reader then gets the newest.
TEST(FrameSlot, ASlowReaderNeverHoldsUpTheWriter) {
    constexpr int kFrames = 200;
    std::atomic<int> released = 0;
    FrameSlot slot;
    std::optional<CapturedFrame> heldByReader;
    slot.put(numberedFrame(255, released));
    heldByReader = slot.take();  // the reader is busy with a frame it holds

    std::thread writer([&] {
        for (int number = 0; number < kFrames; ++number) {
            slot.put(numberedFrame(uchar(number), released));
        }
    });
    writer.join();

    EXPECT_EQ(slot.droppedCount(), quint64(kFrames - 1));
    EXPECT_EQ(released.load(), kFrames - 1);
    const std::optional<CapturedFrame> newest = slot.take();
    ASSERT_TRUE(newest.has_value());
    EXPECT_EQ(newest->pixels->constBits()[0], kFrames - 1);
    EXPECT_EQ(heldByReader->pixels->constBits()[0], 255);  // untouched while held
}

TEST(FrameSlot, ConcurrentReadsSeeFramesInTheOrderTheyWerePut) {
    constexpr int kFrames = 250;
    std::atomic<int> released = 0;
    FrameSlot slot;
    std::thread writer([&] {
        for (int number = 0; number < kFrames; ++number) {
            slot.put(numberedFrame(uchar(number), released));
        }
    });
    int last = -1;
    int read = 0;
    while (last < kFrames - 1) {
        if (const std::optional<CapturedFrame> frame = slot.take()) {
            const int number = frame->pixels->constBits()[0];
            ASSERT_GT(number, last);
            last = number;
            ++read;
        }
    }
    writer.join();
    EXPECT_EQ(quint64(read) + slot.droppedCount(), quint64(kFrames));
}

}  // namespace
}  // namespace tavorin

/*
 * Checks how BgraBuffer holds four-byte pixels, either in its own memory or in memory it wraps,
 * handing wrapped memory back through its ReleaseAction exactly once. That happens when the last
 * buffer that owns the memory goes, or at once when wrap refuses its arguments. ForeignMemory
 * supplies padded rows and counts the releases. The later tests cover wrapping a QImage, the
 * per-buffer id that follows moves, and frameOfImage, which shares pixels already in the frame
 * layout and converts others.
 */
#include "render/bgra_buffer.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace tavorin {
namespace {

// Two rows of two pixels, rows 12 bytes apart (4 bytes of padding), as a driver might lay them out.
struct ForeignMemory {
    // Bytes go blue, green, red, alpha: the first pixel 0,0,255,255 reads as qRgba(255,0,0,255),
    // and 255,0,0,255 at the start of row two is blue. The trailing 9s are padding, so a stride of
    // 12 has to be passed rather than 2 × 4 = 8.
    std::array<uchar, 24> bytes{
        0,   0, 255, 255, 0,   255, 0,   255, 9, 9, 9, 9,  //
        255, 0, 0,   255, 255, 255, 255, 255, 9, 9, 9, 9,
    };
    int releases = 0;

    // The lambda captures this, so the ForeignMemory must outlive every buffer that still holds
    // the action; each test declares it before the buffers.
    BgraBuffer::ReleaseAction release() {
        return [this] { ++releases; };
    }
};

TEST(BgraBuffer, WrapsForeignMemoryWithoutACopyAndGivesItBackOnce) {
    ForeignMemory memory;
    std::optional<BgraBuffer> wrapped =
        BgraBuffer::wrap(memory.bytes.data(), 2, 2, 12, memory.release());
    ASSERT_TRUE(wrapped.has_value());
    EXPECT_EQ(wrapped->constBits(), memory.bytes.data());
    EXPECT_EQ(wrapped->bytesPerLine(), 12);
    const QImage image = wrapped->imageView();
    EXPECT_EQ(image.pixel(0, 0), qRgba(255, 0, 0, 255));
    EXPECT_EQ(image.pixel(1, 1), qRgba(255, 255, 255, 255));

    // Moving out and then resetting the moved-from optional must not release anything, because
    // only the buffer moved into still owns the memory.
    BgraBuffer moved = std::move(*wrapped);
    wrapped.reset();
    EXPECT_EQ(memory.releases, 0);
    {
        const BgraBuffer last = std::move(moved);
        EXPECT_EQ(last.constBits(), memory.bytes.data());
    }
    EXPECT_EQ(memory.releases, 1);
}

TEST(BgraBuffer, RefusedWrapsGiveTheMemoryBackAtOnce) {
    struct Case {
        bool nullBits;
        int width;
        int height;
        qsizetype bytesPerLine;
    };
    const std::vector<Case> cases{
        {true, 2, 2, 8}, {false, 0, 2, 8}, {false, 2, 2, 7}, {false, 40000, 1, 160000}};
    for (const Case& c : cases) {
        ForeignMemory memory;
        uchar* bits = c.nullBits ? nullptr : memory.bytes.data();
        EXPECT_FALSE(BgraBuffer::wrap(bits, c.width, c.height, c.bytesPerLine, memory.release()));
        // A refused wrap still calls the release action, so the caller never frees the memory
        // itself.
        EXPECT_EQ(memory.releases, 1) << c.width << "x" << c.height << " stride " << c.bytesPerLine;
    }
}

TEST(BgraBuffer, ASharedImageKeepsTheFrameAliveWithoutACopy) {
    ForeignMemory memory;
    auto frame = std::make_shared<const BgraBuffer>(
        *BgraBuffer::wrap(memory.bytes.data(), 2, 2, 12, memory.release()));
    // The image keeps the shared frame alive, and so does any QImage copied from it, until the
    // last copy goes.
    QImage image = sharedImageOf(std::move(frame));
    {
        const QImage copy = image;
        image = QImage();
        EXPECT_EQ(memory.releases, 0);
        EXPECT_EQ(copy.constBits(), memory.bytes.data());
        EXPECT_EQ(copy.pixel(0, 1), qRgba(0, 0, 255, 255));
    }
    EXPECT_EQ(memory.releases, 1);
}

TEST(BgraBuffer, WrapsAnImagesPixels) {
    QImage image(3, 2, QImage::Format_ARGB32_Premultiplied);
    image.fill(qRgba(10, 20, 30, 255));
    const std::optional<BgraBuffer> wrapped = BgraBuffer::wrap(image);
    ASSERT_TRUE(wrapped.has_value());
    EXPECT_EQ(wrapped->constBits(), image.constBits());
    EXPECT_EQ(wrapped->imageView().pixel(2, 1), qRgba(10, 20, 30, 255));
    // A 3-byte RGB888 image is not in the frame layout, so wrap refuses it instead of converting
    // it.
    EXPECT_FALSE(BgraBuffer::wrap(image.convertToFormat(QImage::Format_RGB888)));
}

// A frame is named by an id no other buffer had, which follows it when it is moved; a null
// buffer or frame has none.
TEST(BgraBuffer, EveryBufferHasAnIdOfItsOwn) {
    BgraBuffer first = BgraBuffer::allocate(2, 2).value();
    ForeignMemory memory;
    const BgraBuffer second = *BgraBuffer::wrap(memory.bytes.data(), 2, 2, 12, memory.release());
    EXPECT_NE(first.id(), 0u);
    EXPECT_NE(second.id(), 0u);
    EXPECT_NE(first.id(), second.id());
    const quint64 id = first.id();
    const BgraFrame frame = std::make_shared<const BgraBuffer>(std::move(first));
    EXPECT_EQ(idOf(frame), id);
    // A moved-from buffer is left with id 0, the same as a null buffer.
    EXPECT_EQ(first.id(), 0u);
    EXPECT_EQ(BgraBuffer().id(), 0u);
    EXPECT_EQ(idOf(nullptr), 0u);
}

// Images become frames without a copy when they are in the frame layout, converted otherwise.
TEST(BgraBuffer, FramesOfImagesShareOrConvertTheirPixels) {
    QImage image(3, 2, QImage::Format_ARGB32_Premultiplied);
    image.fill(qRgba(10, 20, 30, 255));
    const BgraFrame shared = frameOfImage(image);
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->constBits(), image.constBits());
    // A converted frame gets new memory and so a new id, yet it shows the same pixels as the
    // original.
    const BgraFrame converted = frameOfImage(image.convertToFormat(QImage::Format_RGB888));
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->imageView(), image);
    EXPECT_NE(converted->id(), shared->id());
    EXPECT_FALSE(frameOfImage(QImage()));
}

}  // namespace
}  // namespace tavorin

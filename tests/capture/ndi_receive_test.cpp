#include "capture/ndi_receive_backend.h"
#include "support/event_wait.h"
#include "support/ndi_standin/ndi_standin_probe.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace tavorin {
namespace {

using Bgra = std::array<int, 4>;

Bgra pixelAt(const BgraBuffer& buffer, int x, int y) {
    const uchar* pixel = buffer.constBits() + buffer.bytesPerLine() * y + 4 * x;
    return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

// 2 × 1 pixels in rows of 12 bytes: opaque blue-ish, then half-transparent white.
const std::vector<std::uint8_t> kPixels{200, 100, 50, 255, 255, 255, 255, 128, 9, 9, 9, 9};

NDIVideoFrameV2 frameOver(const std::vector<std::uint8_t>& pixels, std::uint32_t fourCC) {
    NDIVideoFrameV2 frame;
    frame.xres = 2;
    frame.yres = 1;
    frame.fourCC = fourCC;
    frame.frameRateN = 30;
    frame.frameRateD = 1;
    frame.frameFormatType = kNDIFrameFormatProgressive;
    frame.data = const_cast<std::uint8_t*>(pixels.data());
    frame.lineStrideInBytes = 12;
    return frame;
}

TEST(NDIReceiverTest, CopiesBgraPremultipliedAndBgrxOpaque) {
    FrameBufferPool pool;
    const std::optional<BgraBuffer> bgra =
        NDIReceiver::copyFrame(frameOver(kPixels, kNDIFourCCBGRA), pool);
    ASSERT_TRUE(bgra.has_value());
    EXPECT_EQ(pixelAt(*bgra, 0, 0), (Bgra{200, 100, 50, 255}));
    EXPECT_EQ(pixelAt(*bgra, 1, 0), (Bgra{128, 128, 128, 128}));

    const std::vector<std::uint8_t> padded{1, 2, 3, 0, 4, 5, 6, 7, 0, 0, 0, 0};
    const std::optional<BgraBuffer> bgrx = NDIReceiver::copyFrame(frameOver(padded, kNDIFourCCBGRX), pool);
    ASSERT_TRUE(bgrx.has_value());
    EXPECT_EQ(pixelAt(*bgrx, 0, 0), (Bgra{1, 2, 3, 255}));
    EXPECT_EQ(pixelAt(*bgrx, 1, 0), (Bgra{4, 5, 6, 255}));
}

// Rows are converted four pixels at a time where the processor allows, then one by one: every
// pixel of a long row, wherever its group falls, gets the same value as alone.
TEST(NDIReceiverTest, ConvertsEveryPixelOfALongRowAlike) {
    const int alphas[] = {255, 255, 255, 255, 255, 0, 255, 255, 128, 1, 255, 254, 255};
    const int width = int(std::size(alphas));
    std::vector<std::uint8_t> row;
    for (int x = 0; x < width; ++x) {
        row.insert(row.end(), {std::uint8_t(10 + x), 200, 255, std::uint8_t(alphas[x])});
    }
    NDIVideoFrameV2 frame = frameOver(row, kNDIFourCCBGRA);
    frame.xres = width;
    frame.lineStrideInBytes = width * 4;
    FrameBufferPool pool;
    const std::optional<BgraBuffer> bgra = NDIReceiver::copyFrame(frame, pool);
    frame.fourCC = kNDIFourCCBGRX;
    const std::optional<BgraBuffer> bgrx = NDIReceiver::copyFrame(frame, pool);
    ASSERT_TRUE(bgra && bgrx);
    const auto premultiplied = [](int c, int a) { return (c * a + 127) / 255; };
    for (int x = 0; x < width; ++x) {
        const int a = alphas[x];
        EXPECT_EQ(pixelAt(*bgra, x, 0), (Bgra{premultiplied(10 + x, a), premultiplied(200, a),
                                              premultiplied(255, a), a}))
            << x;
        EXPECT_EQ(pixelAt(*bgrx, x, 0), (Bgra{10 + x, 200, 255, 255})) << x;
    }
}

TEST(NDIReceiverTest, RefusesFramesWhoseFormatOrRowsDoNotFit) {
    FrameBufferPool pool;
    EXPECT_FALSE(NDIReceiver::copyFrame(frameOver(kPixels, ndiFourCC('U', 'Y', 'V', 'Y')), pool));
    NDIVideoFrameV2 shortRows = frameOver(kPixels, kNDIFourCCBGRA);
    shortRows.lineStrideInBytes = 4;
    EXPECT_FALSE(NDIReceiver::copyFrame(shortRows, pool));
    NDIVideoFrameV2 noData = frameOver(kPixels, kNDIFourCCBGRA);
    noData.data = nullptr;
    EXPECT_FALSE(NDIReceiver::copyFrame(noData, pool));
}

class NDIReceiveBackendTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "ndi_receive_tests";
        static char* argv[] = {name, nullptr};
        if (QCoreApplication::instance() == nullptr) {
            new QCoreApplication(argc, argv);
        }
    }

    ~NDIReceiveBackendTest() override {
        for (NDISendInstance* sender : senders_) {
            loader_.functions().sendDestroy(sender);
        }
    }

    NDISendInstance* createSender(const char* name) {
        const NDISendCreateRecord settings{.name = name, .clockVideo = false, .clockAudio = false};
        senders_.push_back(loader_.functions().sendCreate(&settings));
        return senders_.back();
    }

    void send(NDISendInstance* sender, const std::vector<std::uint8_t>& pixels) {
        const NDIVideoFrameV2 frame = frameOver(pixels, kNDIFourCCBGRA);
        loader_.functions().sendVideo(sender, &frame);
    }

    Source ndiSource(const QString& name, std::optional<QString> externalId) const {
        Source source;
        source.id = sourceId_;
        source.name = name;
        source.type = SourceType::ndi;
        source.externalId = std::move(externalId);
        return source;
    }

    // Waits for the next frame in the slot.
    std::shared_ptr<const BgraBuffer> nextFrame() {
        std::shared_ptr<const BgraBuffer> pixels;
        testing::waitUntil([&] {
            if (std::optional<CapturedFrame> frame = slot_->take()) {
                pixels = frame->pixels;
            }
            return pixels != nullptr;
        });
        return pixels;
    }

    NDIStandinProbe probe_{NDI_STANDIN_PATH};
    NDILoader loader_{{QStringLiteral(NDI_STANDIN_PATH)}};
    std::vector<NDISendInstance*> senders_;
    const QUuid sourceId_ = QUuid::createUuid();
    std::shared_ptr<FrameSlot> slot_ = std::make_shared<FrameSlot>();
};

TEST_F(NDIReceiveBackendTest, ReceivesTheSenderNamedByTheExternalIdOnAnyMachine) {
    NDISendInstance* wall = createSender("Wall X");
    send(createSender("Other"), {1, 1, 1, 255, 1, 1, 1, 255, 0, 0, 0, 0});
    send(wall, kPixels);
    NDIReceiveBackend backend(&loader_);
    backend.open(ndiSource(QStringLiteral("ignored"), QStringLiteral("ndi:STUDIO-PC (Wall X)")),
                 slot_);
    const std::shared_ptr<const BgraBuffer> frame = nextFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(pixelAt(*frame, 0, 0), (Bgra{200, 100, 50, 255}));
    EXPECT_EQ(pixelAt(*frame, 1, 0), (Bgra{128, 128, 128, 128}));
}

TEST_F(NDIReceiveBackendTest, WithoutExternalIdReceivesTheSourcesNameAndFollowsRenames) {
    send(createSender("Wall X"), kPixels);
    send(createSender("Wall Y"), {7, 7, 7, 255, 7, 7, 7, 255, 0, 0, 0, 0});
    NDIReceiveBackend backend(&loader_);
    backend.open(ndiSource(QStringLiteral("(Wall X)"), std::nullopt), slot_);
    ASSERT_NE(nextFrame(), nullptr);

    backend.update(ndiSource(QStringLiteral("HOST (Wall Y)"), std::nullopt));
    std::shared_ptr<const BgraBuffer> frame;
    ASSERT_TRUE(testing::waitUntil([&] {
        frame = nextFrame();
        return frame && pixelAt(*frame, 0, 0) == Bgra{7, 7, 7, 255};
    }));
}

TEST_F(NDIReceiveBackendTest, AClosedSourceGetsNoMoreFrames) {
    NDISendInstance* wall = createSender("Wall X");
    send(wall, kPixels);
    NDIReceiveBackend backend(&loader_);
    backend.open(ndiSource(QStringLiteral("(Wall X)"), std::nullopt), slot_);
    ASSERT_NE(nextFrame(), nullptr);
    backend.close(sourceId_);
    send(wall, kPixels);
    testing::processEventsFor(2 * int(NDIReceiver::kCaptureTimeoutMs));
    EXPECT_FALSE(slot_->take().has_value());
}

TEST_F(NDIReceiveBackendTest, ARuntimeWithoutReceivingLeavesTheBoxEmptyAndStillSends) {
    const NDILoader sendOnly({QStringLiteral(NDI_STANDIN_WITHOUT_RECEIVE_PATH)});
    ASSERT_TRUE(sendOnly.isAvailable());
    EXPECT_FALSE(sendOnly.canReceive());
    NDIReceiveBackend backend(&sendOnly);
    backend.open(ndiSource(QStringLiteral("(Wall X)"), std::nullopt), slot_);
    send(createSender("Wall X"), kPixels);
    testing::processEventsFor(2 * int(NDIReceiver::kCaptureTimeoutMs));
    EXPECT_FALSE(slot_->take().has_value());
    EXPECT_TRUE(loader_.canReceive());
}

}  // namespace
}  // namespace tavorin

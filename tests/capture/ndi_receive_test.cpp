#include "io/ndi/ndi_receive_backend.h"
#include "support/event_wait.h"
#include "support/ndi_standin/ndi_standin_probe.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace tavorin {
namespace {

using Bgra = std::array<int, 4>;

// Same layout as the slot's frames: bytesPerLine per row and 4 bytes per pixel in B, G, R, A
// order.
Bgra pixelAt(const BgraBuffer& buffer, int x, int y) {
    const uchar* pixel = buffer.constBits() + buffer.bytesPerLine() * y + 4 * x;
    return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

// 2 × 1 pixels in rows of 12 bytes: opaque blue-ish, then half-transparent white.
const std::vector<std::uint8_t> kPixels{200, 100, 50, 255, 255, 255, 255, 128, 9, 9, 9, 9};
// 2 × 1 opaque pixels in rows of 12 bytes, the padding transparent.
const std::vector<std::uint8_t> kOpaquePixels{200, 100, 50, 255, 10, 20, 30, 255, 9, 9, 9, 0};

// The frame points straight at pixels without copying, so the vector must outlive it; the cast
// only fits the struct's non-const field. A stride of 12 leaves 4 padding bytes after the 8 bytes
// of the 2 pixels.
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

TEST(NDIReceiveName, IsTheExternalIdWithoutTheSchemeAtItsStart) {
    // Only one leading ndi: is removed. An ndi: elsewhere is part of the name, and without an
    // externalId the source's own name is used.
    const struct {
        std::optional<QString> externalId;
        QString ndiName;
    } cases[] = {
        {QStringLiteral("ndi:STUDIO (Cam 1)"), QStringLiteral("STUDIO (Cam 1)")},
        {QStringLiteral("ndi:STUDIO (ndi:feed)"), QStringLiteral("STUDIO (ndi:feed)")},
        {QStringLiteral("STUDIO (ndi:feed)"), QStringLiteral("STUDIO (ndi:feed)")},
        {std::nullopt, QStringLiteral("Source name")},
    };
    for (const auto& c : cases) {
        Source source;
        source.name = QStringLiteral("Source name");
        source.externalId = c.externalId;
        EXPECT_EQ(NDIReceiveBackend::ndiNameOf(source), c.ndiName)
            << c.externalId.value_or(QStringLiteral("-")).toStdString();
    }
}

TEST(NDIReceiverTest, CopiesBgraPremultipliedAndBgrxOpaque) {
    BgraBufferPool pool(BgraBufferPool::Sizes::lastOnly);
    const std::optional<BgraBuffer> bgra =
        NDIReceiver::copyFrame(frameOver(kPixels, kNDIFourCCBGRA), pool);
    ASSERT_TRUE(bgra.has_value());
    EXPECT_EQ(pixelAt(*bgra, 0, 0), (Bgra{200, 100, 50, 255}));
    EXPECT_EQ(pixelAt(*bgra, 1, 0), (Bgra{128, 128, 128, 128}));

    // BGRX ignores the X byte, here 0 or 7, and sets alpha to 255.
    const std::vector<std::uint8_t> padded{1, 2, 3, 0, 4, 5, 6, 7, 0, 0, 0, 0};
    const std::optional<BgraBuffer> bgrx = NDIReceiver::copyFrame(frameOver(padded, kNDIFourCCBGRX), pool);
    ASSERT_TRUE(bgrx.has_value());
    EXPECT_EQ(pixelAt(*bgrx, 0, 0), (Bgra{1, 2, 3, 255}));
    EXPECT_EQ(pixelAt(*bgrx, 1, 0), (Bgra{4, 5, 6, 255}));
}

// Rows are converted four pixels at a time where the processor allows, then one by one: every
// pixel of a long row, wherever its group falls, gets the same value as alone.
TEST(NDIReceiverTest, ConvertsEveryPixelOfALongRowAlike) {
    // Thirteen pixels make three groups of four plus one left over, with alphas 0, 128, 1 and 254
    // at different places inside the groups.
    const int alphas[] = {255, 255, 255, 255, 255, 0, 255, 255, 128, 1, 255, 254, 255};
    const int width = int(std::size(alphas));
    std::vector<std::uint8_t> row;
    for (int x = 0; x < width; ++x) {
        row.insert(row.end(), {std::uint8_t(10 + x), 200, 255, std::uint8_t(alphas[x])});
    }
    NDIVideoFrameV2 frame = frameOver(row, kNDIFourCCBGRA);
    frame.xres = width;
    frame.lineStrideInBytes = width * 4;
    BgraBufferPool pool(BgraBufferPool::Sizes::lastOnly);
    const std::optional<BgraBuffer> bgra = NDIReceiver::copyFrame(frame, pool);
    frame.fourCC = kNDIFourCCBGRX;
    // The same bytes reread as BGRX must keep their colours and come out with alpha 255.
    const std::optional<BgraBuffer> bgrx = NDIReceiver::copyFrame(frame, pool);
    ASSERT_TRUE(bgra && bgrx);
    // Rounds to nearest: with c = 200 and a = 128, (25600 + 127) / 255 = 100.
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
    // UYVY is not a layout the receiver takes, a stride of 4 is shorter than 2 pixels × 4 bytes,
    // and null data has nothing to read. None of these can be copied or lent.
    const NDIVideoFrameV2 uyvy = frameOver(kOpaquePixels, ndiFourCC('U', 'Y', 'V', 'Y'));
    NDIVideoFrameV2 shortRows = frameOver(kOpaquePixels, kNDIFourCCBGRA);
    shortRows.lineStrideInBytes = 4;
    NDIVideoFrameV2 noData = frameOver(kOpaquePixels, kNDIFourCCBGRA);
    noData.data = nullptr;
    BgraBufferPool pool(BgraBufferPool::Sizes::lastOnly);
    for (const NDIVideoFrameV2& frame : {uyvy, shortRows, noData}) {
        EXPECT_FALSE(NDIReceiver::copyFrame(frame, pool));
        EXPECT_FALSE(NDIReceiver::isOpaque(frame));
    }
}

// Rows of 37 pixels (two groups of sixteen and five more), each followed by a transparent
// padding pixel: a single pixel that is not opaque, wherever it is, keeps the frame from being
// lent; the padding does not.
TEST(NDIReceiverTest, FindsEveryPixelThatIsNotOpaque) {
    constexpr int kWidth = 37;
    // Each row holds 38 pixels' worth, 152 bytes, and its last pixel is padding whose alpha byte
    // is set to 0.
    constexpr int kStride = (kWidth + 1) * 4;
    std::vector<std::uint8_t> opaque(2 * kStride, 255);
    opaque[kStride - 1] = opaque[2 * kStride - 1] = 0;
    const auto frameOf = [&](const std::vector<std::uint8_t>& pixels, std::uint32_t fourCC) {
        NDIVideoFrameV2 frame = frameOver(pixels, fourCC);
        frame.xres = kWidth;
        frame.yres = 2;
        frame.lineStrideInBytes = kStride;
        return frame;
    };
    // The positions sit on both sides of each sixteen-pixel boundary (15/16 and 31/32), at the
    // last real pixel 36, and in the second row.
    const std::pair<int, int> notOpaqueAt[] = {{0, 0},  {15, 0}, {16, 0}, {31, 0},
                                               {32, 0}, {36, 0}, {20, 1}, {36, 1}};
    for (const std::uint32_t fourCC : {kNDIFourCCBGRA, kNDIFourCCBGRX}) {
        EXPECT_TRUE(NDIReceiver::isOpaque(frameOf(opaque, fourCC)));
        for (const auto& [x, y] : notOpaqueAt) {
            std::vector<std::uint8_t> pixels = opaque;
            // Byte 3 of a pixel is its alpha or X byte; 254 is the nearest value that is not
            // opaque.
            pixels[std::size_t(y * kStride + 4 * x + 3)] = 254;
            EXPECT_FALSE(NDIReceiver::isOpaque(frameOf(pixels, fourCC))) << x << "," << y;
        }
    }
}

// Lent frames are read as images of whole 32-bit pixels: other rows are copied.
TEST(NDIReceiverTest, LendsOnlyAlignedRows) {
    // 32 bytes cover two rows at stride 12 even when the start moves by 2, since 2 + 12 + 8 = 22.
    const std::vector<std::uint8_t> pixels(32, 255);
    NDIVideoFrameV2 frame = frameOver(pixels, kNDIFourCCBGRX);
    frame.yres = 2;
    EXPECT_TRUE(NDIReceiver::isOpaque(frame));
    NDIVideoFrameV2 oddRows = frame;
    // A stride of 10, or a start 2 bytes in, leaves pixels off 4-byte boundaries, so the frame is
    // not lent but is still copied.
    oddRows.lineStrideInBytes = 10;
    NDIVideoFrameV2 oddStart = frame;
    oddStart.data += 2;
    BgraBufferPool pool(BgraBufferPool::Sizes::lastOnly);
    for (const NDIVideoFrameV2& odd : {oddRows, oddStart}) {
        EXPECT_FALSE(NDIReceiver::isOpaque(odd));
        EXPECT_TRUE(NDIReceiver::copyFrame(odd, pool));
    }
}

class NDIReceiveBackendTest : public ::testing::Test {
protected:
    // Destroys every sender the fixture created, through the loader_ that made them; probe_ and
    // loader_ are still alive while this body runs.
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

    void send(NDISendInstance* sender, const std::vector<std::uint8_t>& pixels,
              std::uint32_t fourCC = kNDIFourCCBGRA) {
        const NDIVideoFrameV2 frame = frameOver(pixels, fourCC);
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
        // Frames with null pixels are skipped. If the wait ends without a frame, null is returned
        // and the callers assert against it.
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
    // The other sender is sent to first, so the backend must pick by name. The source name is not
    // used when an externalId is set, and the host in that id, STUDIO-PC, need not match the
    // sender's machine.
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

struct DeliveryCase {
    const char* what;
    std::uint32_t fourCC;
    std::vector<std::uint8_t> sent;
    Bgra first;
    Bgra second;
    bool lent;  // the runtime's own frame rather than a copy
};

// Opaque frames reach the slot as the runtime's own frame (its rows of 12 bytes), given back
// when the last reader lets it go; other frames as a copy in the slot's form, the runtime's
// given back at once.
TEST_F(NDIReceiveBackendTest, OpaqueFramesAreLentAndOthersCopiedInTheSlotsForm) {
    const DeliveryCase cases[] = {
        {"opaque BGRA", kNDIFourCCBGRA, kOpaquePixels, {200, 100, 50, 255}, {10, 20, 30, 255},
         true},
        {"opaque BGRX", kNDIFourCCBGRX, {1, 2, 3, 255, 4, 5, 6, 255, 0, 0, 0, 0},
         {1, 2, 3, 255}, {4, 5, 6, 255}, true},
        {"translucent BGRA", kNDIFourCCBGRA, kPixels, {200, 100, 50, 255},
         {128, 128, 128, 128}, false},
        {"BGRX with an X byte not 0xff", kNDIFourCCBGRX, {1, 2, 3, 0, 4, 5, 6, 255, 0, 0, 0, 0},
         {1, 2, 3, 255}, {4, 5, 6, 255}, false},
    };
    NDISendInstance* wall = createSender("Wall X");
    NDIReceiveBackend backend(&loader_);
    backend.open(ndiSource(QStringLiteral("(Wall X)"), std::nullopt), slot_);
    for (const DeliveryCase& delivery : cases) {
        SCOPED_TRACE(delivery.what);
        send(wall, delivery.sent, delivery.fourCC);
        std::shared_ptr<const BgraBuffer> frame = nextFrame();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(pixelAt(*frame, 0, 0), delivery.first);
        EXPECT_EQ(pixelAt(*frame, 1, 0), delivery.second);
        // A lent frame keeps the runtime's 12-byte rows; a copy is packed at 2 × 4 = 8 bytes.
        EXPECT_EQ(frame->bytesPerLine(), delivery.lent ? 12 : 8);
        // framesOut counts runtime frames not yet given back: one while a lent frame is held, and
        // none once it is released or when the frame was copied.
        EXPECT_EQ(probe_.receiveCounts().framesOut, delivery.lent ? 1 : 0);
        frame.reset();
        EXPECT_EQ(probe_.receiveCounts().framesOut, 0);
    }
    EXPECT_EQ(probe_.receiveCounts().misuses, 0);
}

// A reader may hold a lent frame past the receiver and the loader: its pixels stay readable,
// and the runtime's receiver, then the runtime, go only when the reader lets it go.
TEST_F(NDIReceiveBackendTest, AFrameHeldPastItsReceiverAndLoaderIsGivenBackLast) {
    send(createSender("Wall X"), kOpaquePixels);
    std::shared_ptr<const BgraBuffer> frame;
    {
        // This loader and this backend are destroyed at the closing brace while the frame is still
        // held.
        const NDILoader loader({QStringLiteral(NDI_STANDIN_PATH)});
        NDIReceiveBackend backend(&loader);
        backend.open(ndiSource(QStringLiteral("(Wall X)"), std::nullopt), slot_);
        frame = nextFrame();
    }
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(pixelAt(*frame, 1, 0), (Bgra{10, 20, 30, 255}));
    // The held frame keeps the receiver alive and the runtime not yet destroyed.
    EXPECT_EQ(probe_.receiveCounts().framesOut, 1);
    EXPECT_EQ(probe_.receiveCounts().receiversAlive, 1);
    EXPECT_EQ(probe_.runtimeCounts().destroyCalls, 0);

    frame.reset();
    const NDIStandinReceiveCounts counts = probe_.receiveCounts();
    EXPECT_EQ(counts.framesOut, 0);
    EXPECT_EQ(counts.receiversAlive, 0);
    EXPECT_EQ(counts.misuses, 0);
    EXPECT_EQ(probe_.runtimeCounts().destroyCalls, 1);
}

// Readers holding frames keep at most a few of the runtime's: beyond, frames are copied.
TEST_F(NDIReceiveBackendTest, ReadersHoldingFramesKeepAtMostAFewOfTheRuntimes) {
    NDISendInstance* wall = createSender("Wall X");
    NDIReceiveBackend backend(&loader_);
    backend.open(ndiSource(QStringLiteral("(Wall X)"), std::nullopt), slot_);
    std::vector<std::shared_ptr<const BgraBuffer>> held;
    // kMaxLentFrames + 1 frames are held at once; the last must be copied, yet show the same
    // pixels.
    for (int i = 0; i <= NDIReceiver::kMaxLentFrames; ++i) {
        send(wall, kOpaquePixels);
        held.push_back(nextFrame());
        ASSERT_NE(held.back(), nullptr);
    }
    EXPECT_EQ(probe_.receiveCounts().framesOut, NDIReceiver::kMaxLentFrames);
    EXPECT_EQ(pixelAt(*held.back(), 1, 0), (Bgra{10, 20, 30, 255}));
}

TEST_F(NDIReceiveBackendTest, WithoutExternalIdReceivesTheSourcesNameAndFollowsRenames) {
    send(createSender("Wall X"), kPixels);
    send(createSender("Wall Y"), {7, 7, 7, 255, 7, 7, 7, 255, 0, 0, 0, 0});
    NDIReceiveBackend backend(&loader_);
    // Without an externalId, the source's name (Wall X) selects the sender.
    backend.open(ndiSource(QStringLiteral("(Wall X)"), std::nullopt), slot_);
    ASSERT_NE(nextFrame(), nullptr);

    backend.update(ndiSource(QStringLiteral("HOST (Wall Y)"), std::nullopt));
    std::shared_ptr<const BgraBuffer> frame;
    // Frames from Wall X may still arrive after the rename, so the test waits for one from Wall Y,
    // whose pixels are 7, 7, 7, 255.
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
    // Waiting twice the capture timeout lets any capture already under way finish before the slot
    // is checked.
    testing::processEventsFor(2 * int(NDIReceiver::kCaptureTimeoutMs));
    EXPECT_FALSE(slot_->take().has_value());
}

TEST_F(NDIReceiveBackendTest, ARuntimeWithoutReceivingLeavesTheBoxEmptyAndStillSends) {
    // This runtime loads and can send but cannot receive, so the backend opens and delivers
    // nothing; the fixture's loader_ can still receive.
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

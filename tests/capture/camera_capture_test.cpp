/*
 * Tests CameraFrameConverter::toBgra and CameraCaptureBackend. The converter cases write raw YUV,
 * RGB and JPEG frames by hand and check the BGRA pixels that come out, including premultiplied
 * alpha and the refusal of unreadable frames. The backend cases run over FakeCameraDirectory,
 * whose plug() changes the connected set and emits camerasChanged. They check which feeds the
 * backend starts and stops as sources are opened, updated and closed, and as cameras come and go.
 * Frames reach the test through the shared FrameSlot passed to open().
 */
#include "io/camera/camera_capture_backend.h"
#include "io/camera/camera_frame_converter.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QVideoFrameFormat>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <tuple>
#include <vector>

namespace tavorin {
namespace {

using Format = QVideoFrameFormat::PixelFormat;
using Bgra = std::array<int, 4>;

// Colours are listed in memory order B, G, R, A, so red has 255 in its third entry.
const Bgra kRed{0, 0, 255, 255};
const Bgra kWhite{255, 255, 255, 255};
const Bgra kBlack{0, 0, 0, 255};

// A frame of that format whose planes hold `planes`, one row after another.
QVideoFrame frameOf(Format format, int width, int height,
                    const std::vector<std::vector<std::vector<uchar>>>& planes) {
    QVideoFrame frame(QVideoFrameFormat(QSize(width, height), format));
    EXPECT_TRUE(frame.map(QVideoFrame::WriteOnly));
    for (int plane = 0; plane < int(planes.size()); ++plane) {
        // Each plane is zeroed first, so bytes past the given rows or row lengths read as zero;
        // rows then start every bytesPerLine bytes, which may be more than the bytes given per
        // row.
        std::memset(frame.bits(plane), 0, size_t(frame.mappedBytes(plane)));
        for (int row = 0; row < int(planes[plane].size()); ++row) {
            const std::vector<uchar>& bytes = planes[plane][row];
            std::memcpy(frame.bits(plane) + frame.bytesPerLine(plane) * row, bytes.data(),
                        bytes.size());
        }
    }
    frame.unmap();
    return frame;
}

Bgra pixelAt(const BgraBuffer& buffer, int x, int y) {
    // Rows start every bytesPerLine bytes and each pixel takes 4 bytes, read back as B, G, R, A.
    const uchar* pixel = buffer.constBits() + buffer.bytesPerLine() * y + 4 * x;
    return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

// 4 × 2 pixels: a red 2 × 2 block, then white and black in a chequer (one shared chroma per
// 2 × 2 block, as 4:2:0 has). Video-range BT.601: red is Y 81, U 90, V 240.
struct ConversionCase {
    const char* title;
    Format format;
    std::vector<std::vector<std::vector<uchar>>> planes;
};

// In each case the first 2 × 2 block carries chroma U 90, V 240 (red) and the second a neutral
// 128, 128, where luma 235 gives white and 16 gives black. The planar layouts differ only in plane
// order: NV21 swaps the interleaved pair and YV12 puts V before U. Packed YUYV is Y0 U Y1 V per
// pixel pair and UYVY is U Y0 V Y1, with the chroma repeated on both rows.
const std::vector<ConversionCase> kYuvCases{
    {"NV12", Format::Format_NV12,
     {{{81, 81, 235, 16}, {81, 81, 16, 235}}, {{90, 240, 128, 128}}}},
    {"NV21", Format::Format_NV21,
     {{{81, 81, 235, 16}, {81, 81, 16, 235}}, {{240, 90, 128, 128}}}},
    {"I420", Format::Format_YUV420P,
     {{{81, 81, 235, 16}, {81, 81, 16, 235}}, {{90, 128}}, {{240, 128}}}},
    {"YV12", Format::Format_YV12,
     {{{81, 81, 235, 16}, {81, 81, 16, 235}}, {{240, 128}}, {{90, 128}}}},
    {"YUYV (YUY2)", Format::Format_YUYV,
     {{{81, 90, 81, 240, 235, 128, 16, 128}, {81, 90, 81, 240, 16, 128, 235, 128}}}},
    {"UYVY", Format::Format_UYVY,
     {{{90, 81, 240, 81, 128, 235, 128, 16}, {90, 81, 240, 81, 128, 16, 128, 235}}}},
};

TEST(CameraFrameConverterTest, ConvertsYuvFormatsToKnownColours) {
    for (const ConversionCase& c : kYuvCases) {
        SCOPED_TRACE(c.title);
        const std::optional<BgraBuffer> out =
            CameraFrameConverter::toBgra(frameOf(c.format, 4, 2, c.planes));
        ASSERT_TRUE(out.has_value());
        ASSERT_EQ(out->width(), 4);
        ASSERT_EQ(out->height(), 2);
        // Pixel (1, 1) checks that the second row reuses the block's chroma; (2, 0) to (3, 1)
        // check that each pixel keeps its own luma under a shared neutral chroma.
        for (const auto& [x, y, expected] : std::vector<std::tuple<int, int, Bgra>>{
                 {0, 0, kRed}, {1, 1, kRed}, {2, 0, kWhite}, {3, 0, kBlack},
                 {2, 1, kBlack}, {3, 1, kWhite}}) {
            EXPECT_EQ(pixelAt(*out, x, y), expected) << "at " << x << "," << y;
        }
    }
}

TEST(CameraFrameConverterTest, FollowsTheFramesRangeAndColourSpace) {
    QVideoFrameFormat format(QSize(2, 2), Format::Format_NV12);
    format.setColorRange(QVideoFrameFormat::ColorRange_Full);
    format.setColorSpace(QVideoFrameFormat::ColorSpace_BT709);
    QVideoFrame frame(format);
    ASSERT_TRUE(frame.map(QVideoFrame::WriteOnly));
    std::memset(frame.bits(0), 255, size_t(frame.mappedBytes(0)));  // full-range white luma
    std::memset(frame.bits(1), 128, size_t(frame.mappedBytes(1)));
    frame.unmap();
    const std::optional<BgraBuffer> out = CameraFrameConverter::toBgra(frame);
    ASSERT_TRUE(out.has_value());
    // Full-range luma 255 with neutral chroma must convert to pure white under BT.709 rather than
    // being rescaled as video range.
    EXPECT_EQ(pixelAt(*out, 1, 1), kWhite);
}

TEST(CameraFrameConverterTest, ConvertsRgbOrdersAndPremultipliesAlpha) {
    // Half alpha premultiplies, so 200 × 128 / 255 ≈ 100, 100 gives 50 and 50 gives 25. X bytes
    // are ignored and alpha is set to 255. ARGB memory 255, 30, 20, 10 is A, R, G, B, reordered to
    // B 10, G 20, R 30.
    const struct {
        const char* title;
        Format format;
        std::vector<uchar> pixel;  // in memory order
        Bgra expected;
    } cases[] = {
        {"BGRA", Format::Format_BGRA8888, {10, 20, 30, 255}, {10, 20, 30, 255}},
        {"BGRA half alpha", Format::Format_BGRA8888, {200, 100, 50, 128}, {100, 50, 25, 128}},
        {"BGRX", Format::Format_BGRX8888, {10, 20, 30, 0}, {10, 20, 30, 255}},
        {"RGBA", Format::Format_RGBA8888, {30, 20, 10, 255}, {10, 20, 30, 255}},
        {"RGBX", Format::Format_RGBX8888, {30, 20, 10, 7}, {10, 20, 30, 255}},
        {"ARGB", Format::Format_ARGB8888, {255, 30, 20, 10}, {10, 20, 30, 255}},
        {"XBGR", Format::Format_XBGR8888, {0, 10, 20, 30}, {10, 20, 30, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        std::vector<uchar> row;
        // Two identical pixels make one row; reading pixel 1 also checks the offset of the second
        // pixel.
        for (int i = 0; i < 2; ++i) {
            row.insert(row.end(), c.pixel.begin(), c.pixel.end());
        }
        const std::optional<BgraBuffer> out =
            CameraFrameConverter::toBgra(frameOf(c.format, 2, 1, {{row}}));
        ASSERT_TRUE(out.has_value());
        EXPECT_EQ(pixelAt(*out, 1, 0), c.expected);
    }
}

TEST(CameraFrameConverterTest, DecodesMotionJpegFrames) {
    QImage picture(32, 32, QImage::Format_RGB32);
    picture.fill(QColor(255, 0, 0));
    QByteArray jpeg;
    QBuffer device(&jpeg);
    device.open(QIODevice::WriteOnly);
    // Quality 100 keeps the decoded red within a few levels, which is what the ≤ 8 and ≥ 247
    // bounds below allow.
    ASSERT_TRUE(picture.save(&device, "JPEG", 100));
    QVideoFrame frame(QVideoFrameFormat(QSize(32, 32), Format::Format_Jpeg));
    ASSERT_TRUE(frame.map(QVideoFrame::WriteOnly));
    ASSERT_GE(frame.mappedBytes(0), jpeg.size());
    // The mapped plane must hold the whole JPEG stream; the bytes after it are zeroed.
    std::memset(frame.bits(0), 0, size_t(frame.mappedBytes(0)));
    std::memcpy(frame.bits(0), jpeg.constData(), size_t(jpeg.size()));
    frame.unmap();

    const std::optional<BgraBuffer> out = CameraFrameConverter::toBgra(frame);
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(out->width(), 32);
    const Bgra centre = pixelAt(*out, 16, 16);
    EXPECT_LE(centre[0], 8);
    EXPECT_LE(centre[1], 8);
    EXPECT_GE(centre[2], 247);
    EXPECT_EQ(centre[3], 255);
}

TEST(CameraFrameConverterTest, RefusesFramesItCannotRead) {
    // A default-constructed frame is invalid. A JPEG-format frame filled with one repeated byte
    // holds no JPEG stream. Both must give no buffer.
    EXPECT_FALSE(CameraFrameConverter::toBgra(QVideoFrame()).has_value());
    QVideoFrame garbage(QVideoFrameFormat(QSize(8, 8), Format::Format_Jpeg));
    ASSERT_TRUE(garbage.map(QVideoFrame::WriteOnly));
    std::memset(garbage.bits(0), 0x5a, size_t(garbage.mappedBytes(0)));
    garbage.unmap();
    EXPECT_FALSE(CameraFrameConverter::toBgra(garbage).has_value());
}

// Cameras a test connects and disconnects; each running feed is reachable through `feeds`.
class FakeCameraDirectory : public CameraDirectory {
public:
    // Each Feed adds itself to directory.feeds when constructed and removes itself when destroyed,
    // so feeds lists the feeds still alive, one per camera id.
    struct Feed : CameraFeed {
        Feed(FakeCameraDirectory& directory, QString id, FrameHandler handler)
            : directory(directory), cameraId(std::move(id)), onFrame(std::move(handler)) {
            directory.feeds.insert(cameraId, this);
        }
        ~Feed() override { directory.feeds.remove(cameraId); }
        FakeCameraDirectory& directory;
        QString cameraId;
        FrameHandler onFrame;
    };

    std::optional<QString> connectedCamera(
        const std::optional<QString>& requestedId) const override {
        // With no requested id the directory falls back to defaultCamera; the id is returned only
        // if it is in connected.
        const QString id = requestedId.value_or(defaultCamera);
        return connected.contains(id) ? std::optional(id) : std::nullopt;
    }
    std::unique_ptr<CameraFeed> start(const QString& cameraId,
                                      CameraFeed::FrameHandler onFrame) override {
        // starts counts every feed started, so a test can tell a restart from a feed that kept
        // running.
        ++starts;
        return std::make_unique<Feed>(*this, cameraId, std::move(onFrame));
    }
    void plug(const QString& id, bool isConnected) {
        if (isConnected) {
            connected.insert(id);
        } else {
            connected.remove(id);
        }
        // The backend under test is expected to react to camerasChanged by starting or stopping
        // feeds, as the reconnection test checks.
        emit camerasChanged();
    }
    // Sends one white 2 × 2 BGRA frame from the camera's feed; false when it has none.
    bool sendWhiteFrame(const QString& id) {
        Feed* feed = feeds.value(id);
        if (feed == nullptr) {
            return false;
        }
        // BGRX with every byte 255: 8 bytes make one row of two white pixels.
        feed->onFrame(frameOf(Format::Format_BGRX8888, 2, 2,
                              {{std::vector<uchar>(8, 255), std::vector<uchar>(8, 255)}}));
        return true;
    }

    QString defaultCamera = QStringLiteral("/dev/video0");
    QSet<QString> connected;
    QHash<QString, Feed*> feeds;
    int starts = 0;
};

class CameraCaptureBackendTest : public ::testing::Test {
protected:
    // The backend owns the directory; cameras_ keeps a plain pointer to it for the tests, valid
    // while backend_ lives.
    CameraCaptureBackendTest() {
        auto directory = std::make_unique<FakeCameraDirectory>();
        cameras_ = directory.get();
        backend_ = std::make_unique<CameraCaptureBackend>(std::move(directory));
    }

    Source cameraSource(std::optional<QString> externalId) const {
        Source source;
        // Every source shares sourceId_, so update() and close() address the one source that was
        // opened.
        source.id = sourceId_;
        source.type = SourceType::camera;
        source.externalId = std::move(externalId);
        return source;
    }

    const QUuid sourceId_ = QUuid::createUuid();
    FakeCameraDirectory* cameras_;
    std::unique_ptr<CameraCaptureBackend> backend_;
    std::shared_ptr<FrameSlot> slot_ = std::make_shared<FrameSlot>();
};

TEST_F(CameraCaptureBackendTest, NamesTheCameraByExternalIdOrTakesTheDefault) {
    // requestedCamera strips only one leading camera:. An id with camera: elsewhere stays whole,
    // and no id stays no id, so the directory's default applies.
    EXPECT_EQ(CameraCaptureBackend::requestedCamera(QStringLiteral("camera:usb-1")),
              QStringLiteral("usb-1"));
    EXPECT_EQ(CameraCaptureBackend::requestedCamera(QStringLiteral("camera:camera:x")),
              QStringLiteral("camera:x"));
    EXPECT_EQ(CameraCaptureBackend::requestedCamera(QStringLiteral("/dev/video-camera:1")),
              QStringLiteral("/dev/video-camera:1"));
    EXPECT_EQ(CameraCaptureBackend::requestedCamera(std::nullopt), std::nullopt);

    cameras_->connected = {QStringLiteral("/dev/video0"), QStringLiteral("usb-1")};
    backend_->open(cameraSource(std::nullopt), slot_);
    EXPECT_TRUE(cameras_->feeds.contains(QStringLiteral("/dev/video0")));
    // Updating the same source to another camera stops the default feed and leaves only usb-1
    // running.
    backend_->update(cameraSource(QStringLiteral("camera:usb-1")));
    EXPECT_EQ(cameras_->feeds.keys(), QStringList({QStringLiteral("usb-1")}));
}

TEST_F(CameraCaptureBackendTest, DeliversConvertedFramesIntoTheSlot) {
    cameras_->connected = {QStringLiteral("usb-1")};
    backend_->open(cameraSource(QStringLiteral("camera:usb-1")), slot_);
    ASSERT_TRUE(cameras_->sendWhiteFrame(QStringLiteral("usb-1")));
    // The backend converts the BGRX frame to BGRA before putting it in the slot.
    const std::optional<CapturedFrame> frame = slot_->take();
    ASSERT_TRUE(frame && frame->pixels);
    EXPECT_EQ(pixelAt(*frame->pixels, 1, 1), kWhite);
}

TEST_F(CameraCaptureBackendTest, ACameraThatGoesAwayEmptiesTheBoxAndIsPickedUpWhenItReturns) {
    const QString id = QStringLiteral("usb-1");
    backend_->open(cameraSource(QStringLiteral("camera:usb-1")), slot_);
    EXPECT_FALSE(cameras_->sendWhiteFrame(id));  // not connected yet: nothing runs

    cameras_->plug(id, true);
    ASSERT_TRUE(cameras_->sendWhiteFrame(id));
    ASSERT_TRUE(slot_->take()->pixels);

    // Unplugging stops the feed and puts a frame with null pixels into the slot.
    cameras_->plug(id, false);
    EXPECT_TRUE(cameras_->feeds.isEmpty());
    const std::optional<CapturedFrame> gone = slot_->take();
    ASSERT_TRUE(gone.has_value());
    EXPECT_EQ(gone->pixels, nullptr);

    cameras_->plug(id, true);
    ASSERT_TRUE(cameras_->sendWhiteFrame(id));
    EXPECT_TRUE(slot_->take()->pixels);
    // There are two starts, one for each time the camera was plugged in while the source stayed
    // open.
    EXPECT_EQ(cameras_->starts, 2);
}

TEST_F(CameraCaptureBackendTest, AClosedSourceStopsItsCamera) {
    cameras_->connected = {QStringLiteral("/dev/video0")};
    backend_->open(cameraSource(std::nullopt), slot_);
    backend_->close(sourceId_);
    EXPECT_TRUE(cameras_->feeds.isEmpty());
}

}  // namespace
}  // namespace tavorin

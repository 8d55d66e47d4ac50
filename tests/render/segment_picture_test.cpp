#include "render/reference_canvas_renderer.h"
#include "render/segment_picture.h"
#include "support/render_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tavorin {
namespace {

BgraBuffer bufferOf(const QImage& image) {
    return std::move(*BgraBuffer::wrap(image));
}

// The frame `picture` draws from `composite` at `size`.
QImage frameOf(const SegmentPicture& picture, const QImage& composite, QSize size) {
    const BgraBuffer source = bufferOf(composite);
    BgraBuffer target = *BgraBuffer::allocate(size.width(), size.height());
    BgraBufferPool scratch;
    EXPECT_TRUE(picture.renderInto(source, target.view(), scratch));
    return testing::copyOf(target);
}

QSize turnedSize(const PixelRect& rect, Rotation rotation, int scale = 1) {
    const PixelSize size = unturnedSize({rect.w * scale, rect.h * scale}, rotation);
    return QSize(int(size.w), int(size.h));
}

TEST(SegmentPicture, TurnedAndMirroredSegmentsAreTheReferencesPixelForPixel) {
    const QImage composite = testing::patternFrame(40, 30);
    const PixelRect rect{5, 3, 16, 10};
    for (const Rotation rotation : {Rotation::r0, Rotation::r90, Rotation::r180, Rotation::r270}) {
        for (const bool horizontal : {false, true}) {
            for (const bool vertical : {false, true}) {
                const SegmentPicture picture{rect, rotation, horizontal, vertical, {}};
                const QImage expected = testing::referenceSegment(composite, picture)
                                            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
                EXPECT_EQ(frameOf(picture, composite, turnedSize(rect, rotation)), expected)
                    << int(rotation) << " " << horizontal << " " << vertical;
                // Scaled first, then turned: the upright frame at that size, turned.
                const SegmentPicture upright{rect};
                const QImage scaledUpright = frameOf(upright, composite, turnedSize(rect, Rotation::r0, 2));
                SegmentPicture turnedOnly = picture;
                turnedOnly.rect = {0, 0, rect.w * 2, rect.h * 2};
                EXPECT_EQ(frameOf(picture, composite, turnedSize(rect, rotation, 2)),
                          testing::referenceSegment(scaledUpright, turnedOnly)
                              .convertToFormat(QImage::Format_ARGB32_Premultiplied))
                    << "scaled " << int(rotation) << " " << horizontal << " " << vertical;
            }
        }
    }
}

TEST(SegmentPicture, PartsOutsideTheCanvasAreBlack) {
    const QImage composite = testing::solidFrame(20, 10, qRgb(200, 100, 50));
    const QImage frame = frameOf(SegmentPicture{PixelRect{10, 0, 20, 10}}, composite, {20, 10});
    EXPECT_EQ(testing::bgraAt(frame, 9, 5), (testing::Bgra{50, 100, 200, 255}));
    EXPECT_EQ(testing::bgraAt(frame, 10, 5), testing::kBlack);
}

WallSplit blendedSplit(const QList<PixelRect>& rects, std::optional<qint64> width) {
    WallSplit split{QUuid::createUuid(), QUuid::createUuid(), true, {}, EdgeBlend{width}};
    for (const PixelRect& rect : rects) {
        split.segments.append({QUuid::createUuid(), rect, QUuid::createUuid()});
    }
    return split;
}

// Each row one grey level (blue and red) and its complement (green), so every 8-bit value
// crosses the overlap.
QImage rowsOfEveryValue(int width) {
    QImage image(width, 256, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < width; ++x) {
            image.setPixel(x, y, qRgb(y, 255 - y, y));
        }
    }
    return image;
}

double light(int value) {
    return std::pow(value / 255.0, EdgeBlend::defaultGamma);
}

TEST(SegmentPicture, NeighboursFadeAcrossTheirOverlapSoThatTheirLightAddsUpToFlat) {
    const QImage composite = rowsOfEveryValue(64);
    const PixelRect left{0, 0, 40, 256};
    const PixelRect right{24, 0, 40, 256};  // the overlap: columns 24 to 39
    for (const std::optional<qint64> width : {std::optional<qint64>(), std::optional<qint64>(8)}) {
        const WallSplit split = blendedSplit({left, right}, width);
        Output output;
        const QImage leftFrame = frameOf(SegmentPicture::of(split, 0, output), composite, {40, 256});
        const QImage rightFrame = frameOf(SegmentPicture::of(split, 1, output), composite, {40, 256});
        double worst = 0;
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 64; ++x) {
                const testing::Bgra unblended = testing::bgraAt(composite, x, y);
                const testing::Bgra a = x < 40 ? testing::bgraAt(leftFrame, x, y) : testing::Bgra{};
                const testing::Bgra b =
                    x >= 24 ? testing::bgraAt(rightFrame, x - 24, y) : testing::Bgra{};
                for (const int channel : {0, 1, 2}) {
                    const double sum = light(a[channel]) + light(b[channel]);
                    worst = std::max(worst, std::abs(sum - light(unblended[channel])));
                }
            }
        }
        EXPECT_LE(worst, 1.0 / 255.0) << "width " << width.value_or(-1);
        // Outside the overlap each shows the canvas as it is; inside, each fades out
        // towards the other's side.
        EXPECT_EQ(testing::bgraAt(leftFrame, 23, 255), (testing::Bgra{255, 0, 255, 255}));
        EXPECT_EQ(testing::bgraAt(rightFrame, 16, 255), (testing::Bgra{255, 0, 255, 255}));
        EXPECT_LT(testing::bgraAt(leftFrame, 39, 255)[0], 40);
        EXPECT_LT(testing::bgraAt(rightFrame, 0, 255)[0], 40);
    }
}

TEST(SegmentPicture, SoftEdgesAreTheSidesShared) {
    // A 2×2 wall of projectors overlapping by 10 pixels each way: each has two soft edges,
    // none towards its diagonal neighbour, and a split without a blend has none.
    const WallSplit split = blendedSplit(
        {{0, 0, 100, 60}, {90, 0, 100, 60}, {0, 50, 100, 60}, {90, 50, 100, 60}}, std::nullopt);
    EXPECT_EQ(blendEdgesOf(split, 0),
              (QList<BlendEdge>{{Qt::Horizontal, 90, 10, false}, {Qt::Vertical, 50, 10, false}}));
    EXPECT_EQ(blendEdgesOf(split, 3),
              (QList<BlendEdge>{{Qt::Vertical, 50, 10, true}, {Qt::Horizontal, 90, 10, true}}));
    WallSplit plain = split;
    plain.blend.reset();
    EXPECT_TRUE(blendEdgesOf(plain, 0).isEmpty());
}

}  // namespace
}  // namespace tavorin

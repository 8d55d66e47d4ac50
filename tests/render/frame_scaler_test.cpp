#include "render/frame_scaler.h"

#include <libyuv/scale_argb.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace tavorin;

namespace {

QImage noise(int width, int height, quint32 seed) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            row[x] = seed;
        }
    }
    return image;
}

// The visible part of `source` halved into `placement`, as libyuv's box filter makes it.
std::vector<uchar> libyuvHalving(const QImage& source, const TilePlacement& placement) {
    const QRect& visible = placement.visible;
    std::vector<uchar> whole(std::size_t(placement.width * placement.height * 4));
    const int stride = int(placement.width * 4);
    libyuv::ARGBScaleClip(source.constBits(), int(source.bytesPerLine()), source.width(),
                          source.height(), whole.data(), stride, int(placement.width),
                          int(placement.height), visible.x(), visible.y(), visible.width(),
                          visible.height(), libyuv::kFilterBox);
    std::vector<uchar> part;
    for (int y = visible.top(); y <= visible.bottom(); ++y) {
        const uchar* row = whole.data() + y * stride + visible.x() * 4;
        part.insert(part.end(), row, row + visible.width() * 4);
    }
    return part;
}

}  // namespace

// Widths with every remainder of four and of eight, clipped on every side.
TEST(FrameScaler, ExactHalvingsAverageBoxesAsLibyuvDoes) {
    for (const QSize half : {QSize(1, 1), QSize(3, 2), QSize(4, 5), QSize(13, 7), QSize(37, 9),
                             QSize(64, 3)}) {
        const QImage source = noise(half.width() * 2, half.height() * 2, quint32(half.width()));
        for (const QRect visible :
             {QRect(QPoint(), half), QRect(1, 0, half.width() - 1, half.height()),
              QRect(0, 1, half.width() - 2, half.height() - 1),
              QRect(half.width() / 3, half.height() / 2, half.width() / 2, 1)}) {
            if (visible.isEmpty()) {
                continue;
            }
            const TilePlacement placement{0, 0, half.width(), half.height(), visible};
            const std::vector<uchar> expected = libyuvHalving(source, placement);
            std::vector<uchar> halved(expected.size());
            const FrameScaler scaler(source, placement);
            ASSERT_TRUE(scaler.scaleRows(0, visible.height(), halved.data(), visible.width() * 4));
            EXPECT_EQ(halved, expected) << half.width() << "x" << half.height() << " from "
                                        << visible.x() << "," << visible.y();

            // Over black: the same colours, every alpha 255.
            std::vector<uchar> opaque(expected.size());
            ASSERT_TRUE(scaler.scaleRows(0, visible.height(), opaque.data(), visible.width() * 4,
                                         true));
            for (std::size_t i = 3; i < expected.size(); i += 4) {
                halved[i] = 255;
            }
            EXPECT_EQ(opaque, halved);
        }
    }
}

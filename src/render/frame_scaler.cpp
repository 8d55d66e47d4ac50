#include "render/frame_scaler.h"

#include "render/bgra_pixels.h"
#include "render/raster_size.h"

#include <libyuv/planar_functions.h>

namespace tavorin {

namespace {

QImage fullyReduced(QImage source, const TilePlacement& placement) {
    while (!source.isNull() && FrameScaler::needsHalving(source, placement)) {
        source = FrameScaler::halvedTowards(source, placement);
    }
    return source;
}

}  // namespace

bool FrameScaler::canScale(const QImage& frame) {
    return !frame.isNull() && isRasterSizeAllowed(frame.width(), frame.height());
}

QImage FrameScaler::scalable(const QImage& frame) {
    if (!canScale(frame)) {
        return {};
    }
    if (frame.format() == QImage::Format_ARGB32_Premultiplied ||
        frame.format() == QImage::Format_RGB32) {
        return frame;
    }
    return frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

bool FrameScaler::needsHalving(const QImage& source, const TilePlacement& placement) {
    return source.width() > 2 * placement.width || source.height() > 2 * placement.height;
}

QSize FrameScaler::halvedSize(const QSize& size, const TilePlacement& placement) {
    return {size.width() > 2 * placement.width ? (size.width() + 1) / 2 : size.width(),
            size.height() > 2 * placement.height ? (size.height() + 1) / 2 : size.height()};
}

QImage FrameScaler::halvedTowards(const QImage& source, const TilePlacement& placement) {
    const QSize size = halvedSize(source.size(), placement);
    QImage half(size.width(), size.height(), source.format());
    if (half.isNull() || !halveInto(source, placement, half)) {
        return {};
    }
    return half;
}

bool FrameScaler::halveInto(const QImage& source, const TilePlacement& placement, QImage& half) {
    if (half.size() != halvedSize(source.size(), placement) || half.format() != source.format()) {
        return false;
    }
    const FrameScaler step(source, {0, 0, half.width(), half.height(), half.rect()}, Reduced{});
    return step.scaleRows(0, half.height(), half.bits(), half.bytesPerLine());
}

FrameScaler::FrameScaler(const QImage& frame, const TilePlacement& placement)
    : FrameScaler(fullyReduced(scalable(frame), placement), placement, Reduced{}) {}

FrameScaler::FrameScaler(const QImage& reduced, const TilePlacement& placement, Reduced)
    : source_(reduced), placement_(placement) {
    if (isValid() && !isScaledBy(1) && !isScaledBy(2)) {
        bilinear_.emplace(source_, placement_);
    }
}

bool FrameScaler::isScaledBy(int factor) const {
    return source_.width() == placement_.width * factor &&
           source_.height() == placement_.height * factor;
}

// Equal sizes are copied by libyuv and exact halvings averaged over 2×2 boxes as libyuv
// averages them; everything else is filtered bilinearly by our own scaler, since libyuv's ARGB
// filter weights add up to 127/128 and darken every picture they touch.
bool FrameScaler::scaleRows(int firstRow, int rowCount, uchar* target, qsizetype targetStride,
                            bool opaque, bgra::Writes writes) const {
    if (!isValid()) {
        return false;
    }
    if (isScaledBy(2)) {
        halveRows(firstRow, rowCount, target, targetStride, opaque, writes);
        return true;
    }
    if (bilinear_) {
        bilinear_->scaleRows(firstRow, rowCount, target, targetStride);
    } else if (!copyRows(firstRow, rowCount, target, targetStride)) {
        return false;
    }
    for (int row = 0; opaque && row < rowCount; ++row) {
        bgra::makeOpaque(target + row * targetStride, placement_.visible.width());
    }
    return true;
}

bool FrameScaler::copyRows(int firstRow, int rowCount, uchar* target,
                           qsizetype targetStride) const {
    const uchar* first =
        source_.constScanLine(int(placement_.clipY()) + firstRow) + placement_.clipX() * 4;
    return libyuv::ARGBCopy(first, int(source_.bytesPerLine()), target, int(targetStride),
                            placement_.visible.width(), rowCount) == 0;
}

// Each target pixel averages the 2×2 box of source pixels it covers. Frames are read once and
// are mostly not in the caches, so the source rows a few target rows ahead are asked for early:
// the processor then fetches them while it averages the rows before.
void FrameScaler::halveRows(int firstRow, int rowCount, uchar* target, qsizetype targetStride,
                            bool opaque, bgra::Writes writes) const {
    constexpr int kRowsAhead = 2;
    const int width = placement_.visible.width();
    const qsizetype left = 2 * placement_.clipX() * 4;
    const qint64 firstSourceRow = 2 * (placement_.clipY() + firstRow);
    const qint64 lastSourceRow = 2 * (placement_.clipY() + placement_.visible.height()) - 1;
    for (int row = 0; row < rowCount; ++row) {
        const qint64 aheadRow = firstSourceRow + 2 * (row + kRowsAhead);
        if (aheadRow < lastSourceRow) {
            bgra::prefetchOnce(source_.constScanLine(int(aheadRow)) + left, qsizetype(width) * 8);
            bgra::prefetchOnce(source_.constScanLine(int(aheadRow + 1)) + left,
                               qsizetype(width) * 8);
        }
        const uchar* top = source_.constScanLine(int(firstSourceRow + 2 * row)) + left;
        const uchar* bottom = source_.constScanLine(int(firstSourceRow + 2 * row + 1)) + left;
        bgra::halveRow(top, bottom, target + row * targetStride, width, opaque, writes);
    }
}

}  // namespace tavorin

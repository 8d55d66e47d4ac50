#pragma once

#include "render/bgra_pixels.h"
#include "render/bilinear_scaler.h"
#include "render/tile_placement.h"

#include <QImage>

#include <optional>

namespace tavorin {

// Scales one frame to one placement, any rows of the visible part at a time, so that a caller
// can finish each band of rows while it is still in the processor's cache. Reductions are
// filtered, never point-sampled: fine detail averages out instead of aliasing.
class FrameScaler {
public:
    // Whether a frame can be drawn at all: not empty and no larger than a raster may be.
    static bool canScale(const QImage& frame);

    // `frame` in a layout the scaler reads: 32-bit BGRA (premultiplied, or opaque RGB32) as it
    // is, other layouts converted; null when it cannot be scaled or memory ran short.
    static QImage scalable(const QImage& frame);
    // Whether `source` must be halved before it is filtered down to `placement`: bilinear
    // filtering only averages neighbouring pixels, so it reduces by at most 2:1.
    static bool needsHalving(const QImage& source, const TilePlacement& placement);
    // The size of one halving step towards `placement`: each side that is more than twice too
    // large halved (rounded up).
    static QSize halvedSize(const QSize& size, const TilePlacement& placement);
    // One halving step towards `placement`: 2×2 box averages, or pairs in the one direction
    // that is still more than twice too large. Null when memory ran short.
    static QImage halvedTowards(const QImage& source, const TilePlacement& placement);
    // The same step written into `half`, an image of the halved size in the source's layout.
    static bool halveInto(const QImage& source, const TilePlacement& placement, QImage& half);

    // Tag of the constructor that takes a frame already made scalable and halved.
    struct Reduced {};

    // Frames in other layouts than 32-bit BGRA are converted, and reductions beyond 2:1
    // halved, here, once.
    FrameScaler(const QImage& frame, const TilePlacement& placement);
    // `reduced` is scalable and needs no more halving towards `placement`.
    FrameScaler(const QImage& reduced, const TilePlacement& placement, Reduced);

    // False when the frame cannot be scaled or memory ran short.
    bool isValid() const { return !source_.isNull(); }

    // Writes `rowCount` rows of the visible part from `firstRow` (counted from its top) to
    // `target`, the leftmost visible pixel of the first of those rows; with `opaque`, every
    // alpha set to 255 (the picture over black). Exact halvings write as `writes` says; the
    // other scales write through the caches. False on failure.
    bool scaleRows(int firstRow, int rowCount, uchar* target, qsizetype targetStride,
                   bool opaque = false, bgra::Writes writes = bgra::Writes::cached) const;

private:
    bool isScaledBy(int factor) const;
    bool copyRows(int firstRow, int rowCount, uchar* target, qsizetype targetStride) const;
    void halveRows(int firstRow, int rowCount, uchar* target, qsizetype targetStride,
                   bool opaque, bgra::Writes writes) const;

    QImage source_;
    TilePlacement placement_;
    std::optional<BilinearScaler> bilinear_;
};

}  // namespace tavorin

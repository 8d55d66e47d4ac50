#pragma once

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

    // Frames in other layouts than 32-bit BGRA (premultiplied, or opaque RGB32) are converted,
    // and reductions beyond 2:1 halved, here, once.
    FrameScaler(const QImage& frame, const TilePlacement& placement);

    // False when the frame cannot be scaled or memory ran short.
    bool isValid() const { return !source_.isNull(); }

    // Writes `rowCount` rows of the visible part from `firstRow` (counted from its top) to
    // `target`, the leftmost visible pixel of the first of those rows. False on failure.
    bool scaleRows(int firstRow, int rowCount, uchar* target, qsizetype targetStride) const;

private:
    bool isScaledBy(int factor) const;
    bool copyRows(int firstRow, int rowCount, uchar* target, qsizetype targetStride) const;
    bool halveRows(int firstRow, int rowCount, uchar* target, qsizetype targetStride) const;

    QImage source_;
    TilePlacement placement_;
    std::optional<BilinearScaler> bilinear_;
};

}  // namespace tavorin

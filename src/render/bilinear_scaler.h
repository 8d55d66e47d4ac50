#pragma once

#include "render/tile_placement.h"

#include <QImage>

#include <vector>

namespace tavorin {

// Scales a 32-bit BGRA image to a placement's size with bilinear filtering (pixel centres
// aligned, edges clamped), writing any rows of the visible part. The two weights of every
// sample add up to exactly one, so flat colours come out unchanged. Meant for ratios up to 2:1;
// larger reductions are halved first.
class BilinearScaler {
public:
    // One output sample along an axis: two neighbouring source pixels and the weight of the
    // second in 256ths.
    struct Tap {
        int first = 0;
        int second = 0;
        int weight = 0;
        bool operator==(const Tap&) const = default;
    };

    BilinearScaler(const QImage& source, const TilePlacement& placement);

    // Writes `rowCount` rows of the visible part from `firstRow` (counted from its top) to
    // `target`, the leftmost visible pixel of the first of those rows.
    void scaleRows(int firstRow, int rowCount, uchar* target, qsizetype targetStride) const;

private:
    void blendRowsThenScale(const std::vector<Tap>& rows, uchar* target,
                            qsizetype targetStride) const;
    void scaleThenBlendRows(const std::vector<Tap>& rows, uchar* target,
                            qsizetype targetStride) const;

    QImage source_;
    TilePlacement placement_;
    std::vector<Tap> columns_;
};

}  // namespace tavorin

#pragma once

#include "model/output.h"
#include "model/wall_split.h"
#include "render/bgra_buffer.h"
#include "render/bgra_buffer_pool.h"
#include "render/bgra_view.h"

#include <QList>

namespace tavorin {

// A soft edge of a wall segment across its overlap with a neighbour, in canvas pixels: the
// segment's light fades along `axis` over [start, start + width), rising when the neighbour
// lies before it (left or above), falling when it lies after it.
struct BlendEdge {
    Qt::Orientation axis = Qt::Horizontal;
    qint64 start = 0;
    qint64 width = 1;
    bool rises = false;
    bool operator==(const BlendEdge&) const = default;
};

// How an output's frame is made from the composite of its canvas: the segment's rectangle,
// scaled to the frame's size before turning (stretched, as the fit rule scales), faded across
// its soft edges, turned clockwise, then mirrored.
struct SegmentPicture {
    PixelRect rect;
    Rotation rotation = Rotation::r0;
    bool mirrorHorizontal = false;
    bool mirrorVertical = false;
    QList<BlendEdge> edges;
    double gamma = EdgeBlend::defaultGamma;
    // The whole canvas of a route, composited at the frame's size before turning: `rect` is
    // then that composite's.
    bool isWholeCanvas = false;
    bool operator==(const SegmentPicture&) const = default;

    // The segment `index` of `split` as `output` shows it.
    static SegmentPicture of(const WallSplit& split, qsizetype index, const Output& output);
    // The routed canvas as `output`, whose frame is of `size`, shows it turned or mirrored.
    static SegmentPicture ofRoute(const Output& output, PixelSize size);
    static bool isTurnedOrMirrored(const Output& output);

    // Draws the segment of `composite` (the whole canvas at its own size) into `target`, the
    // frame; `scratch` lends the memory of a turned frame that is scaled or blended first.
    // False when memory ran short.
    bool renderInto(const BgraBuffer& composite, const BgraView& target,
                    BgraBufferPool& scratch) const;
    // Whether the frame at `size` is the segment's pixels of `composite` as they are (upright,
    // unscaled, no soft edge, inside the canvas), so that it can be a view into the composite.
    bool isViewOf(const BgraBuffer& composite, PixelSize size) const;

private:
    bool isUpright() const {
        return rotation == Rotation::r0 && !mirrorHorizontal && !mirrorVertical;
    }
    static bool wholeLinesLieInside(const PixelRect& rect, const BgraBuffer& composite);
};

// The soft edges of segment `index` of `split`: one per neighbour that overlaps it along a
// whole side, none without a blend.
QList<BlendEdge> blendEdgesOf(const WallSplit& split, qsizetype index);

// The size a frame of `size` has before it is turned by `rotation`.
PixelSize unturnedSize(PixelSize size, Rotation rotation);

}  // namespace tavorin

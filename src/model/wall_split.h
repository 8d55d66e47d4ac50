#pragma once

#include "model/pixel_geometry.h"

#include <QList>
#include <QUuid>

namespace tavorin {

// One piece of a canvas meant for one output.
struct SplitSegment {
    QUuid id;
    PixelRect rect;
    QUuid outputId;
    bool operator==(const SplitSegment&) const = default;
};

// A soft edge across overlapping segments (projectors): each output fades across the overlap
// so that the light of neighbours adds up to flat. The width is the overlap's when not given.
struct EdgeBlend {
    static constexpr double defaultGamma = 2.2;
    std::optional<qint64> width;
    double gamma = defaultGamma;
    bool operator==(const EdgeBlend&) const = default;
};

// A canvas cut into pieces, one per panel or projector. A segment drives the output it names
// when no route feeds that output.
struct WallSplit {
    QUuid id;
    QUuid canvasId;
    bool allowOverlap = false;
    QList<SplitSegment> segments;
    std::optional<EdgeBlend> blend;
    bool operator==(const WallSplit&) const = default;
};

}  // namespace tavorin

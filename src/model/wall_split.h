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

// A canvas cut into pieces. A planning record: engines send whole canvases through routes.
struct WallSplit {
    QUuid id;
    QUuid canvasId;
    bool allowOverlap = false;
    QList<SplitSegment> segments;
    bool operator==(const WallSplit&) const = default;
};

}  // namespace tavorin

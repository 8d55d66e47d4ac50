#pragma once

#include "model/pixel_geometry.h"

#include <QUuid>

namespace tavorin {

// A source placed on a canvas; its frame is scaled into `rect`.
struct Mapping {
    QUuid id;
    QUuid canvasId;
    QUuid sourceId;
    PixelRect rect;
    bool allowOverflow = false;
    bool operator==(const Mapping&) const = default;
};

}  // namespace tavorin

#pragma once

#include "model/pixel_geometry.h"

#include <QUuid>

namespace tavorin {

// A pixel raster that mappings are composited onto.
struct Canvas {
    QUuid id;
    QString name;
    qint64 pixelWidth = 0;
    qint64 pixelHeight = 0;
    PixelPoint origin;
    Rotation rotation = Rotation::r0;
    CanvasScreenMode screenMode = CanvasScreenMode::single;
    std::optional<QString> notes;
    std::optional<PhysicalDimensions> physicalDims;
    bool operator==(const Canvas&) const = default;
};

}  // namespace tavorin

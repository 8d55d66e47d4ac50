#pragma once

#include "model/enums.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace tavorin {

struct PixelPoint {
    qint64 x = 0;
    qint64 y = 0;
    bool operator==(const PixelPoint&) const = default;
};

struct PixelSize {
    qint64 w = 0;
    qint64 h = 0;
    bool operator==(const PixelSize&) const = default;
};

// Top-left corner and extent in canvas pixels; y grows downwards.
struct PixelRect {
    qint64 x = 0;
    qint64 y = 0;
    qint64 w = 0;
    qint64 h = 0;
    bool operator==(const PixelRect&) const = default;
};

struct PhysicalDimensions {
    double width = 0;
    double height = 0;
    MeasurementUnit unit = MeasurementUnit::meters;
    bool operator==(const PhysicalDimensions&) const = default;
};

struct SourceProvider {
    QString appName;
    std::optional<QString> host;
    bool operator==(const SourceProvider&) const = default;
};

}  // namespace tavorin

#pragma once

#include "model/pixel_geometry.h"

#include <QString>

#include <optional>

namespace tavorin {

// A destination found on the machine or the network. `id` is the discovery identifier
// (provider prefix and key).
struct DetectedOutput {
    QString id;
    QString name;
    OutputType type = OutputType::ndiOutput;
    std::optional<QString> group;
    std::optional<QString> device;
    std::optional<QString> port;
    std::optional<PixelSize> resolution;
    std::optional<double> frameRate;
    bool operator==(const DetectedOutput&) const = default;
};

}  // namespace tavorin

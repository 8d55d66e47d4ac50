#pragma once

#include "model/pixel_geometry.h"

#include <QString>

#include <optional>

namespace tavorin {

// A place a project can send pictures to, found on the machine: a display, the local NDI or
// shared-frames output, a card's output. `id` is the provider prefix and a key.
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

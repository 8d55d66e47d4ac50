#pragma once

#include "model/pixel_geometry.h"

#include <QString>

#include <optional>

namespace tavorin {

// A live source found on the machine or the network. `id` is the discovery identifier
// (provider prefix and key); a project source made from it keeps it as `externalId`.
struct DetectedSource {
    QString id;
    QString name;
    SourceType type = SourceType::ndi;
    std::optional<PixelSize> pixelSize;
    std::optional<SourceProvider> provider;
    std::optional<PlaceholderStyle> placeholderStyle;
    bool operator==(const DetectedSource&) const = default;
};

}  // namespace tavorin

#pragma once

#include "model/pixel_geometry.h"

#include <QUuid>

namespace tavorin {

// A destination a canvas can be sent to. Engines send it only while enabled and live.
struct Output {
    QUuid id;
    QString name;
    std::optional<QString> displayName;
    OutputType type = OutputType::ndiOutput;
    bool isEnabled = true;
    bool isLive = false;
    std::optional<QString> group;
    std::optional<QString> device;
    std::optional<QString> port;
    std::optional<PixelSize> resolution;
    std::optional<double> frameRate;
    std::optional<QString> externalId;
    bool isPlaceholder = false;
    // How the picture is turned and mirrored on its way out (mirroring applies after turning).
    Rotation rotation = Rotation::r0;
    bool mirrorHorizontal = false;
    bool mirrorVertical = false;
    bool operator==(const Output&) const = default;

    // The label shown in lists, cards and previews: the display name when set, else the name.
    QString label() const { return displayName && !displayName->isEmpty() ? *displayName : name; }
};

}  // namespace tavorin

#pragma once

#include "model/pixel_geometry.h"

#include <QByteArray>
#include <QUuid>

namespace tavorin {

// A video feed that can be placed on canvases.
struct Source {
    QUuid id;
    QString name;
    std::optional<QString> displayName;
    SourceType type = SourceType::placeholder;
    qint64 pixelWidth = 0;
    qint64 pixelHeight = 0;
    std::optional<SourceProvider> provider;
    std::optional<PlaceholderStyle> placeholderStyle;
    std::optional<QByteArray> placeholderImageData;  // encoded image file bytes
    std::optional<QString> externalId;               // discovery identifier of the live feed
    bool isPlaceholder = false;
    bool operator==(const Source&) const = default;
};

}  // namespace tavorin

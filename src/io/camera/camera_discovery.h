#pragma once

#include "discovery/discovery_provider.h"

#include <functional>

namespace tavorin {

// The cameras the platform lists (Qt Multimedia's video inputs), one per unique id.
class CameraDiscovery : public DiscoveryProvider {
public:
    struct Camera {
        QString id;  // the platform's unique id of the device
        QString name;
    };
    using CameraList = std::function<QList<Camera>()>;

    // The cameras Qt Multimedia lists now.
    static QList<Camera> systemCameras();

    explicit CameraDiscovery(CameraList listCameras = systemCameras);

    QList<DetectedSource> sources() override;

private:
    CameraList listCameras_;
};

}  // namespace tavorin

/*
 * Lists the platform's cameras as detected sources, each with an external id built from the
 * "camera" scheme and the device's id.
 */
#include "io/camera/camera_discovery.h"

#include "model/external_id.h"

#include <QCameraDevice>
#include <QMediaDevices>
#include <QSet>

namespace tavorin {

// The byte id is read as UTF-8, the same way the camera directory turns ids to text, so discovered
// ids match the ones it compares.
QList<CameraDiscovery::Camera> CameraDiscovery::systemCameras() {
    QList<Camera> cameras;
    for (const QCameraDevice& device : QMediaDevices::videoInputs()) {
        cameras.append({QString::fromUtf8(device.id()), device.description()});
    }
    return cameras;
}

CameraDiscovery::CameraDiscovery(CameraList listCameras) : listCameras_(std::move(listCameras)) {}

QList<DetectedSource> CameraDiscovery::sources() {
    QList<DetectedSource> sources;
    QSet<QString> seen;
    for (const Camera& camera : listCameras_()) {
        // A device id listed twice yields one source, named as its first entry.
        if (seen.contains(camera.id)) {
            continue;
        }
        seen.insert(camera.id);
        sources.append({
            .id = ExternalId::make(u"camera", camera.id),
            .name = camera.name,
            .type = SourceType::camera,
            .provider = SourceProvider{.appName = QStringLiteral("V4L2")},
        });
    }
    return sources;
}

}  // namespace tavorin

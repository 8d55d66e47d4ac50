/*
 * Describes the camera technology: its name, the "camera" external-id scheme, the one source type
 * it offers, factories for its capture backend and discovery provider, and the cameras check run
 * over discovery's results.
 */
#include "io/camera/camera_technology.h"

#include "io/camera/camera_capture_backend.h"
#include "io/camera/camera_discovery.h"
#include "io/camera/cameras_finding.h"

namespace tavorin {

Technology cameraTechnology() {
    return {
        .name = QStringLiteral("Camera"),
        .externalIdScheme = QStringLiteral("camera"),
        .sources = {{SourceType::camera, QStringLiteral("Camera"), QStringLiteral("video")}},
        .makeCaptureBackend = [] { return std::make_unique<CameraCaptureBackend>(); },
        .makeDiscoveryProvider = [] { return std::make_unique<CameraDiscovery>(); },
        .checkRuntime = camerasFinding,
    };
}

}  // namespace tavorin

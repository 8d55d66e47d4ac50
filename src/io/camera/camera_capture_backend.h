#pragma once

#include "io/camera/camera_directory.h"
#include "capture/capture_backend.h"

#include <QHash>

namespace tavorin {

// Serves camera sources: each open source follows the camera its external id names ("camera:"
// and the platform's id; the default camera without one). Frames are converted to BGRA on the
// thread that delivers them and put into the source's slot. While the camera is not connected
// the source has no frame (its empty box shows); it is picked up again when it comes back.
class CameraCaptureBackend : public QObject, public CaptureBackend {
    Q_OBJECT

public:
    // Without a directory given, the machine's cameras.
    explicit CameraCaptureBackend(std::unique_ptr<CameraDirectory> cameras = nullptr);
    ~CameraCaptureBackend() override;

    // The camera id an external id names: what follows a "camera:" at its start (the whole id
    // without one); absent for the default.
    static std::optional<QString> requestedCamera(const std::optional<QString>& externalId);

    QList<SourceType> sourceTypes() const override { return {SourceType::camera}; }
    void open(const Source& source, std::shared_ptr<FrameSlot> slot) override;
    void update(const Source& source) override;
    void close(const QUuid& sourceId) override;

private:
    struct OpenSource {
        std::optional<QString> externalId;
        std::shared_ptr<FrameSlot> slot;
        std::optional<QString> cameraId;  // the camera the feed runs from
        std::shared_ptr<CameraFeed> feed;
    };

    void watch(CameraDirectory& cameras);
    CameraDirectory& cameras();
    void follow(OpenSource& open);
    void followCameras();

    std::unique_ptr<CameraDirectory> cameras_;
    QHash<QUuid, OpenSource> openSources_;
};

}  // namespace tavorin

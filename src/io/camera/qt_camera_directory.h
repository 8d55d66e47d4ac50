#pragma once

#include "io/camera/camera_directory.h"

#include <QMediaDevices>

namespace tavorin {

// The machine's cameras through Qt Multimedia: each feed is a QCamera in a
// QMediaCaptureSession that hands its frames to a QVideoSink.
class QtCameraDirectory : public CameraDirectory {
    Q_OBJECT

public:
    explicit QtCameraDirectory(QObject* parent = nullptr);

    std::optional<QString> connectedCamera(
        const std::optional<QString>& requestedId) const override;
    std::unique_ptr<CameraFeed> start(const QString& cameraId,
                                      CameraFeed::FrameHandler onFrame) override;

private:
    QMediaDevices devices_;
};

}  // namespace tavorin

#pragma once

#include <QObject>
#include <QString>
#include <QVideoFrame>

#include <functional>
#include <memory>
#include <optional>

namespace tavorin {

// A running camera: it calls its frame handler, on whatever thread the platform delivers on,
// until it is destroyed; once the destructor returns the handler is not called again.
class CameraFeed {
public:
    using FrameHandler = std::function<void(const QVideoFrame&)>;
    virtual ~CameraFeed() = default;
};

// The cameras of the machine: which are connected, and a feed from one of them. Lives on the
// main thread; `camerasChanged` tells that a camera came or went.
class CameraDirectory : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The id of the connected camera `requestedId` names, or of the default camera when it is
    // absent; nothing when that camera is not connected.
    virtual std::optional<QString> connectedCamera(
        const std::optional<QString>& requestedId) const = 0;
    // Starts the camera `cameraId`; null when it cannot be opened.
    virtual std::unique_ptr<CameraFeed> start(const QString& cameraId,
                                              CameraFeed::FrameHandler onFrame) = 0;

signals:
    void camerasChanged();
};

}  // namespace tavorin

/*
 * Implements the camera directory with Qt Multimedia: the directory forwards the device list's
 * change signal and looks cameras up by their UTF-8 id, and each feed wires a QCamera through a
 * capture session into a video sink. Frames leave the sink through a shared gate, so the feed's
 * destructor can cut delivery before the camera stops.
 */
#include "io/camera/qt_camera_directory.h"

#include "diagnostics/tv_log.h"

#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QVideoSink>

#include <mutex>

namespace tavorin {
namespace {

QString idOf(const QCameraDevice& device) {
    return QString::fromUtf8(device.id());
}

// Frames may arrive on a platform thread while the feed is being destroyed on the main
// thread: the handler runs under a lock that the destructor takes once to switch it off.
class FrameGate {
public:
    explicit FrameGate(CameraFeed::FrameHandler handler) : handler_(std::move(handler)) {}

    void deliver(const QVideoFrame& frame) {
        const std::lock_guard lock(mutex_);
        if (handler_) {
            handler_(frame);
        }
    }
    void close() {
        const std::lock_guard lock(mutex_);
        handler_ = nullptr;
    }

private:
    std::mutex mutex_;
    CameraFeed::FrameHandler handler_;
};

class QtCameraFeed : public CameraFeed {
public:
    QtCameraFeed(const QCameraDevice& device, CameraFeed::FrameHandler onFrame)
        : gate_(std::make_shared<FrameGate>(std::move(onFrame))), camera_(device) {
        session_.setCamera(&camera_);
        session_.setVideoSink(&sink_);
        // A direct connection: the handler runs on whatever thread the sink emits from, and it
        // holds its own reference to the gate.
        QObject::connect(
            &sink_, &QVideoSink::videoFrameChanged, &sink_,
            [gate = gate_](const QVideoFrame& frame) { gate->deliver(frame); },
            Qt::DirectConnection);
        // Camera errors are only logged with the device's description; the feed goes on existing.
        QObject::connect(&camera_, &QCamera::errorOccurred,
                         [name = device.description()](QCamera::Error, const QString& text) {
                             tvLog(QStringLiteral("[Camera] %1: %2").arg(name, text));
                         });
        camera_.start();
    }

    ~QtCameraFeed() override {
        // Closing the gate first means no handler runs after this line, even for a frame already
        // on its way; the lock waits out one in progress.
        gate_->close();
        camera_.stop();
    }

private:
    std::shared_ptr<FrameGate> gate_;
    QCamera camera_;
    QVideoSink sink_;
    QMediaCaptureSession session_;  // goes first, before what it connects
};

}  // namespace

QtCameraDirectory::QtCameraDirectory(QObject* parent) : CameraDirectory(parent) {
    connect(&devices_, &QMediaDevices::videoInputsChanged, this,
            &CameraDirectory::camerasChanged);
}

std::optional<QString> QtCameraDirectory::connectedCamera(
    const std::optional<QString>& requestedId) const {
    if (!requestedId) {
        const QCameraDevice device = QMediaDevices::defaultVideoInput();
        // Without a requested id the platform default is used; no default device means no camera.
        return device.isNull() ? std::nullopt : std::optional(idOf(device));
    }
    for (const QCameraDevice& device : QMediaDevices::videoInputs()) {
        if (idOf(device) == *requestedId) {
            // A requested id is reported only when a listed device has exactly that id.
            return *requestedId;
        }
    }
    return std::nullopt;
}

std::unique_ptr<CameraFeed> QtCameraDirectory::start(const QString& cameraId,
                                                     CameraFeed::FrameHandler onFrame) {
    for (const QCameraDevice& device : QMediaDevices::videoInputs()) {
        if (idOf(device) == cameraId) {
            return std::make_unique<QtCameraFeed>(device, std::move(onFrame));
        }
    }
    // No listed device with that id, such as one unplugged since it was looked up, gives no feed.
    return nullptr;
}

}  // namespace tavorin

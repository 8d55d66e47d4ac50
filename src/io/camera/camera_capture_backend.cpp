/*
 * Keeps each open camera source tied to a live feed from the camera its external id names. The
 * feed is restarted or dropped whenever the source's id changes or the directory signals that
 * cameras came or went. Frames reach the source's slot from the feed's handler after conversion to
 * BGRA.
 */
#include "io/camera/camera_capture_backend.h"

#include "io/camera/camera_frame_converter.h"
#include "io/camera/qt_camera_directory.h"
#include "model/external_id.h"

namespace tavorin {

CameraCaptureBackend::CameraCaptureBackend(std::unique_ptr<CameraDirectory> cameras)
    : cameras_(std::move(cameras)) {
    if (cameras_) {
        watch(*cameras_);
    }
}

CameraCaptureBackend::~CameraCaptureBackend() {
    // Feeds are destroyed here, in the body, before any member, the directory among them, is torn
    // down.
    openSources_.clear();
}

std::optional<QString> CameraCaptureBackend::requestedCamera(
    const std::optional<QString>& externalId) {
    if (!externalId) {
        return std::nullopt;
    }
    return ExternalId(*externalId).valueOrText(u"camera");
}

void CameraCaptureBackend::watch(CameraDirectory& cameras) {
    connect(&cameras, &CameraDirectory::camerasChanged, this,
            &CameraCaptureBackend::followCameras);
}

// The machine's cameras are looked at only once a camera source is open.
CameraDirectory& CameraCaptureBackend::cameras() {
    if (!cameras_) {
        cameras_ = std::make_unique<QtCameraDirectory>();
        watch(*cameras_);
    }
    return *cameras_;
}

void CameraCaptureBackend::open(const Source& source, std::shared_ptr<FrameSlot> slot) {
    // operator[] inserts a new entry or reuses the one of a source opened again; the assignment
    // drops any earlier feed.
    OpenSource& open = openSources_[source.id];
    open = {source.externalId, std::move(slot), std::nullopt, nullptr};
    follow(open);
}

void CameraCaptureBackend::update(const Source& source) {
    const auto open = openSources_.find(source.id);
    // Nothing to do for unknown sources or an unchanged id; otherwise the feed is cleared so
    // follow starts afresh instead of keeping the camera that matched the old id.
    if (open == openSources_.end() || open->externalId == source.externalId) {
        return;
    }
    open->externalId = source.externalId;
    open->feed.reset();
    open->cameraId.reset();
    follow(*open);
}

void CameraCaptureBackend::close(const QUuid& sourceId) {
    openSources_.remove(sourceId);
}

// Starts the feed when the camera is connected and not yet running; stops it, and empties the
// source's picture, when the camera has gone.
void CameraCaptureBackend::follow(OpenSource& open) {
    const std::optional<QString> connected =
        cameras().connectedCamera(requestedCamera(open.externalId));
    if (open.feed && connected == open.cameraId) {
        return;
    }
    if (open.feed) {
        open.feed.reset();
        open.slot->put(nullptr);
    }
    open.cameraId = connected;
    if (!connected) {
        return;
    }
    // One pool per feed, captured with the slot into the handler so both live as long as the feed
    // calls it; a frame that fails conversion is just skipped.
    auto pool = std::make_shared<BgraBufferPool>(BgraBufferPool::Sizes::lastOnly);
    // When start gives null, the feed stays empty while cameraId is set, so the next
    // camerasChanged tries again.
    open.feed = cameras().start(*connected, [slot = open.slot, pool](const QVideoFrame& frame) {
        if (std::optional<BgraBuffer> pixels = CameraFrameConverter::toBgra(frame, pool.get())) {
            slot->put(std::make_shared<const BgraBuffer>(std::move(*pixels)));
        }
    });
}

void CameraCaptureBackend::followCameras() {
    for (OpenSource& open : openSources_) {
        follow(open);
    }
}

}  // namespace tavorin

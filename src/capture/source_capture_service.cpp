/*
 * Keeps one open capture per tracked source and turns the slots that backends fill into a table of
 * newest frames. syncSources closes sources that are no longer given and follows each given one,
 * which either updates it in its current backend or reopens it with a fresh slot; readSlots then
 * drains every slot. The open table, the frame table and the awaiting set describe the same
 * sources, so close and stopAll clear them together. framesChanged is sent when a reading changed
 * something, or when a sync dropped frames that no reading reported.
 */
#include "capture/source_capture_service.h"

#include <QSet>

namespace tavorin {

SourceCaptureService::SourceCaptureService(std::unique_ptr<CaptureRegistry> backends,
                                           QObject* parent)
    : QObject(parent), backends_(std::move(backends)) {}

SourceCaptureService::~SourceCaptureService() {
    stopAll();
}

void SourceCaptureService::syncSources(const QList<Source>& sources) {
    QSet<QUuid> givenIds;
    for (const Source& source : sources) {
        givenIds.insert(source.id);
    }
    bool framesLost = false;
    // keys() returns a copy of the keys, so entries can be removed from trackedSources_ inside
    // this loop.
    for (const QUuid& id : trackedSources_.keys()) {
        if (!givenIds.contains(id)) {
            framesLost |= close(id);
            trackedSources_.remove(id);
        }
    }
    for (const Source& source : sources) {
        framesLost |= follow(source);
    }
    // readSlots sends framesChanged itself when it found a change, so the signal is sent here only
    // for frames lost by closing, and never twice for one sync.
    if (!readSlots() && framesLost) {
        emit framesChanged();
    }
}

void SourceCaptureService::setShownSizes(const QHash<QUuid, PixelSize>& sizes) {
    for (CaptureBackend* backend : backends_->backends()) {
        backend->setShownSizes(sizes);
    }
    readSlots();
}

void SourceCaptureService::setWallPanels(const WallPanelTable& panels) {
    for (CaptureBackend* backend : backends_->backends()) {
        backend->setWallPanels(panels);
    }
    readSlots();
}

bool SourceCaptureService::readSlots() {
    bool changed = false;
    for (auto open = openSources_.cbegin(); open != openSources_.cend(); ++open) {
        changed |= takeFrame(open.key(), *open->slot);
    }
    if (changed) {
        emit framesChanged();
    }
    return changed;
}

void SourceCaptureService::stopAll() {
    QHash<CaptureBackend*, QList<QUuid>> sourcesOfBackend;
    for (auto open = openSources_.cbegin(); open != openSources_.cend(); ++open) {
        // Sources are grouped by backend so that each backend gets a single closeAll call with all
        // of its ids.
        sourcesOfBackend[open->backend].append(open.key());
    }
    for (auto backend = sourcesOfBackend.cbegin(); backend != sourcesOfBackend.cend(); ++backend) {
        backend.key()->closeAll(backend.value());
    }
    // Every open source was handed to closeAll above, so the tables are cleared without calling
    // close per source.
    openSources_.clear();
    frames_.clear();
    awaitingFrames_.clear();
    trackedSources_.clear();
}

quint64 SourceCaptureService::droppedFrames(const QUuid& sourceId) const {
    const auto open = openSources_.constFind(sourceId);
    return open == openSources_.constEnd() ? 0 : open->slot->droppedCount();
}

// A source whose type moves it to another backend (or to none) starts again there, without the
// frame of the backend before. Returns whether the source lost its frame.
bool SourceCaptureService::follow(const Source& source) {
    trackedSources_.insert(source.id, source);
    CaptureBackend* backend = backends_->backendFor(source);
    const auto open = openSources_.constFind(source.id);
    // Same backend: the slot and the held frame stay, and the backend is only told the new
    // settings.
    if (open != openSources_.constEnd() && open->backend == backend) {
        backend->update(source);
        return false;
    }
    // Closing first drops the frame the old backend delivered; a source whose type has no backend
    // stays closed and without a frame.
    const bool frameLost = close(source.id);
    if (backend) {
        auto slot = std::make_shared<FrameSlot>();
        openSources_.insert(source.id, {backend, slot});
        backend->open(source, std::move(slot));
    }
    return frameLost;
}

bool SourceCaptureService::close(const QUuid& sourceId) {
    const auto open = openSources_.constFind(sourceId);
    if (open != openSources_.constEnd()) {
        open->backend->close(sourceId);
        openSources_.erase(open);
    }
    awaitingFrames_.remove(sourceId);
    // Reports a loss only when a frame was held, so closing a source that never delivered one
    // changes nothing visible.
    return frames_.remove(sourceId) > 0;
}

// Whether a frame is expected is asked before the frame is taken, so that a frame put in
// between is never missed (see FrameSlot::isFrameExpected).
bool SourceCaptureService::takeFrame(const QUuid& sourceId, FrameSlot& slot) {
    const bool isExpected = slot.isFrameExpected();
    const bool frameChanged = takeNewestFrame(sourceId, slot);
    const bool wasAwaiting = awaitingFrames_.contains(sourceId);
    // A source awaits while its slot expects a frame and no frame is held, as right after opening
    // before the first frame is taken.
    const bool isAwaiting = isExpected && !frames_.contains(sourceId);
    if (isAwaiting) {
        awaitingFrames_.insert(sourceId);
    } else {
        awaitingFrames_.remove(sourceId);
    }
    // A switch into or out of awaiting counts as a change, so a source that stops awaiting is
    // signalled even when no frame arrived.
    return frameChanged || isAwaiting != wasAwaiting;
}

bool SourceCaptureService::takeNewestFrame(const QUuid& sourceId, FrameSlot& slot) {
    std::optional<CapturedFrame> frame = slot.take();
    if (!frame) {
        return false;
    }
    // A taken frame without pixels clears the held frame; this counts as a change only when a
    // frame was held before.
    if (!frame->pixels) {
        return frames_.remove(sourceId) > 0;
    }
    frames_.insert(sourceId, std::move(frame->pixels));
    return true;
}

}  // namespace tavorin

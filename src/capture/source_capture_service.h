#pragma once

#include "capture/capture_registry.h"
#include "model/source.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <memory>

namespace tavorin {

// Captures the sources of a document: each source is opened in the backend that serves its
// type, which delivers the source's frames into a slot of its own; `readSlots` (the 30 Hz tick)
// takes the newest frame of each slot. The document reads `frames` into every render context.
// Lives on the main thread. Destroying the service closes every source.
class SourceCaptureService : public QObject {
    Q_OBJECT

public:
    explicit SourceCaptureService(
        std::unique_ptr<CaptureRegistry> backends, QObject* parent = nullptr);
    ~SourceCaptureService() override;

    // Brings capture in line with the project's sources: removed sources are closed and lose
    // their frames at once, new ones are opened, changed ones updated (or moved to another
    // backend), then the slots are read.
    void syncSources(const QList<Source>& sources);
    // Tells every backend the largest size each source is shown at (see
    // CaptureBackend::setShownSizes); sources not listed are shown nowhere. Then reads the
    // slots.
    void setShownSizes(const QHash<QUuid, PixelSize>& sizes);
    // Tells every backend the panels each wall test card draws; then reads the slots.
    void setWallPanels(const WallPanelTable& panels);
    // Takes the newest frame of every source from its slot; returns whether any frame changed,
    // or a source started or stopped awaiting its first frame (and then signals it).
    bool readSlots();
    // Closes every source and forgets every frame.
    void stopAll();

    // Latest frame per source id, as its backend delivered it.
    const QHash<QUuid, BgraFrame>& frames() const { return frames_; }
    // Sources without a frame whose first frame is being made, as of the last reading.
    const QSet<QUuid>& sourcesAwaitingFrames() const { return awaitingFrames_; }
    // The sources as given at the last synchronisation.
    const QHash<QUuid, Source>& trackedSources() const { return trackedSources_; }
    // Frames of the source that were replaced in its slot before the tick read them.
    quint64 droppedFrames(const QUuid& sourceId) const;

signals:
    // At least one source has a new frame, or lost its frame.
    void framesChanged();

private:
    struct OpenSource {
        CaptureBackend* backend;
        std::shared_ptr<FrameSlot> slot;
    };

    bool follow(const Source& source);
    bool close(const QUuid& sourceId);
    bool takeFrame(const QUuid& sourceId, FrameSlot& slot);
    bool takeNewestFrame(const QUuid& sourceId, FrameSlot& slot);

    const std::unique_ptr<CaptureRegistry> backends_;
    QHash<QUuid, OpenSource> openSources_;
    QHash<QUuid, BgraFrame> frames_;
    QSet<QUuid> awaitingFrames_;
    QHash<QUuid, Source> trackedSources_;
};

}  // namespace tavorin

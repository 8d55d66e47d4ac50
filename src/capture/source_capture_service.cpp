#include "capture/source_capture_service.h"

#include <QSet>

namespace tavorin {

namespace {

bool takesPlaceholderPath(const Source& source) {
    return source.type == SourceType::placeholder || source.isPlaceholder;
}

// The fields the pattern is drawn from.
bool drawsTheSamePattern(const Source& a, const Source& b) {
    return a.placeholderStyle == b.placeholderStyle && a.pixelWidth == b.pixelWidth &&
           a.pixelHeight == b.pixelHeight && a.displayName == b.displayName && a.name == b.name &&
           a.placeholderImageData == b.placeholderImageData;
}

}  // namespace

SourceCaptureService::SourceCaptureService(QObject* parent) : QObject(parent) {}

void SourceCaptureService::syncSources(const QList<Source>& sources) {
    QSet<QUuid> givenIds;
    for (const Source& source : sources) {
        givenIds.insert(source.id);
    }
    for (const QUuid& id : trackedSources_.keys()) {
        if (!givenIds.contains(id)) {
            forget(id);
        }
    }
    for (const Source& source : sources) {
        const auto tracked = trackedSources_.constFind(source.id);
        const std::optional<Source> previous =
            tracked == trackedSources_.constEnd() ? std::nullopt : std::optional(*tracked);
        trackedSources_.insert(source.id, source);
        if (takesPlaceholderPath(source)) {
            syncPlaceholder(source, previous);
        } else {
            dropPlaceholder(source.id);
        }
    }
}

void SourceCaptureService::stopAll() {
    frames_.clear();
    placeholderCache_.clear();
    trackedSources_.clear();
}

void SourceCaptureService::forget(const QUuid& sourceId) {
    frames_.remove(sourceId);
    placeholderCache_.remove(sourceId);
    trackedSources_.remove(sourceId);
}

void SourceCaptureService::syncPlaceholder(const Source& source,
                                           const std::optional<Source>& previous) {
    if (placeholderCache_.contains(source.id) && previous &&
        drawsTheSamePattern(*previous, source)) {
        return;
    }
    const std::optional<QImage> pattern = placeholderRenderer_.renderPlaceholder(source);
    if (!pattern) {
        frames_.remove(source.id);
        placeholderCache_.remove(source.id);
        return;
    }
    placeholderCache_.insert(source.id, *pattern);
    frames_.insert(source.id, *pattern);
}

// A source that stops being a placeholder no longer shows its pattern.
void SourceCaptureService::dropPlaceholder(const QUuid& sourceId) {
    if (placeholderCache_.remove(sourceId)) {
        frames_.remove(sourceId);
    }
}

}  // namespace tavorin

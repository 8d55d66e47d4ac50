#pragma once

#include "capture/placeholder_renderer.h"
#include "model/source.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QUuid>

#include <optional>

namespace tavorin {

// Keeps the latest frame of every source of a document that it can produce: for placeholder
// sources, the generated test pattern, drawn once and redrawn only when one of the fields it
// depends on changes. The document reads `frames` into every render context. Lives on the main
// thread.
class SourceCaptureService : public QObject {
    Q_OBJECT

public:
    explicit SourceCaptureService(QObject* parent = nullptr);

    // Brings frames and placeholders in line with the project's sources: removed sources lose
    // their frames at once, new or changed placeholders are drawn.
    void syncSources(const QList<Source>& sources);
    // Forgets every source and frame.
    void stopAll();

    // Latest frame per source id.
    const QHash<QUuid, QImage>& frames() const { return frames_; }
    // Last pattern drawn per placeholder source id.
    const QHash<QUuid, QImage>& placeholderCache() const { return placeholderCache_; }
    // The sources as given at the last synchronisation.
    const QHash<QUuid, Source>& trackedSources() const { return trackedSources_; }

private:
    void forget(const QUuid& sourceId);
    void syncPlaceholder(const Source& source, const std::optional<Source>& previous);
    void dropPlaceholder(const QUuid& sourceId);

    PlaceholderRenderer placeholderRenderer_;
    QHash<QUuid, QImage> frames_;
    QHash<QUuid, QImage> placeholderCache_;
    QHash<QUuid, Source> trackedSources_;
};

}  // namespace tavorin

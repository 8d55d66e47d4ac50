#pragma once

#include "capture/capture_backend.h"
#include "capture/placeholder_renderer.h"

#include <QHash>

namespace tavorin {

// Serves placeholder sources: puts the source's test pattern into its slot when it is opened
// and again only when a field the pattern is drawn from changes. Works on the calling thread.
class PlaceholderCaptureBackend : public CaptureBackend {
public:
    QList<SourceType> sourceTypes() const override { return {SourceType::placeholder}; }
    void open(const Source& source, std::shared_ptr<FrameSlot> slot) override;
    void update(const Source& source) override;
    void close(const QUuid& sourceId) override;

    // The patterns of the placeholder sources among `sources`, by source id, drawn at once.
    static QHash<QUuid, QImage> stillFrames(const QList<Source>& sources);

private:
    struct OpenSource {
        Source source;
        std::shared_ptr<FrameSlot> slot;
    };

    void deliverPattern(const OpenSource& open) const;

    PlaceholderRenderer renderer_;
    QHash<QUuid, OpenSource> openSources_;
};

}  // namespace tavorin

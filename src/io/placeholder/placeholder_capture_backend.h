#pragma once

#include "capture/capture_backend.h"
#include "io/placeholder/pattern_drawing_thread.h"

#include <QHash>

#include <optional>

namespace tavorin {

// Serves placeholder sources: puts the source's test pattern into its slot when it is opened
// and again only when a field the pattern is drawn from, or the size it is drawn at, changes.
// Patterns larger than one band are drawn on a thread of the backend's own; until such a
// pattern is ready the source keeps the frame it had (none at first) and its slot says that a
// frame is expected. A pattern is drawn no larger than it is shown (see
// PlaceholderRenderer::drawnSize) once the sizes shown are known, and not at all for a source
// shown nowhere.
class PlaceholderCaptureBackend : public CaptureBackend {
public:
    QList<SourceType> sourceTypes() const override { return {SourceType::placeholder}; }
    void open(const Source& source, std::shared_ptr<FrameSlot> slot) override;
    void update(const Source& source) override;
    void close(const QUuid& sourceId) override;
    void setShownSizes(const QHash<QUuid, PixelSize>& sizes) override;
    void setWallPanels(const WallPanelTable& panels) override;

    // Returns once every pattern asked for so far is in its slot or withdrawn.
    void waitUntilDrawn() const { drawing_.waitUntilIdle(); }

    // The patterns of the placeholder sources among `sources`, by source id, drawn at once:
    // at their own size, or, given the sizes shown, as `open` would draw them; wall test cards
    // with their `panels`.
    static QHash<QUuid, BgraFrame> stillFrames(
        const QList<Source>& sources,
        const std::optional<QHash<QUuid, PixelSize>>& shownSizes = std::nullopt,
        const WallPanelTable& panels = {});

private:
    struct OpenSource {
        Source source;
        QList<WallPanel> panels;
        std::shared_ptr<FrameSlot> slot;
        QSize drawnSize;  // empty: no pattern
    };

    static QSize sizeToDraw(const Source& source,
                            const std::optional<QHash<QUuid, PixelSize>>& shownSizes);
    void deliverPattern(const OpenSource& open);

    std::optional<QHash<QUuid, PixelSize>> shownSizes_;
    WallPanelTable wallPanels_;
    QHash<QUuid, OpenSource> openSources_;
    PatternDrawingThread drawing_;  // last: joined before the sources it serves go
};

}  // namespace tavorin

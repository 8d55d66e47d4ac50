/*
 * Keeps a pattern in the slot of each open placeholder source, redrawing only when something the
 * pattern depends on changes: its drawing fields, its drawn size or its wall panels. openSources_
 * holds each open source with the size and panels last drawn. open, update, setShownSizes and
 * setWallPanels each call deliverPattern when something changed. deliverPattern draws small
 * patterns at once and hands large ones to the drawing thread. close withdraws the source from
 * that thread before forgetting it. stillFrames draws one frame per pattern source and keeps no
 * state.
 */
#include "io/placeholder/placeholder_capture_backend.h"

namespace tavorin {

namespace {

// The fields the pattern is drawn from.
bool drawsTheSamePattern(const Source& a, const Source& b) {
    return a.placeholderStyle == b.placeholderStyle && a.pixelWidth == b.pixelWidth &&
           a.pixelHeight == b.pixelHeight && a.displayName == b.displayName && a.name == b.name &&
           a.placeholderImageData == b.placeholderImageData;
}

bool isPattern(const Source& source) {
    return source.type == SourceType::placeholder || source.isPlaceholder;
}

QList<WallPanel> panelsOf(const Source& source, const WallPanelTable& panels) {
    // Only the wall test style gets panels; other styles get an empty list, so changes to the
    // panel table never redraw them.
    return source.placeholderStyle == PlaceholderStyle::wallTest ? panels.value(source.id)
                                                                 : QList<WallPanel>();
}

}  // namespace

void PlaceholderCaptureBackend::open(const Source& source, std::shared_ptr<FrameSlot> slot) {
    const OpenSource opened{source, panelsOf(source, wallPanels_), std::move(slot),
                            sizeToDraw(source, shownSizes_)};
    openSources_.insert(source.id, opened);
    deliverPattern(opened);
}

void PlaceholderCaptureBackend::update(const Source& source) {
    const auto open = openSources_.find(source.id);
    if (open == openSources_.end()) {
        return;
    }
    const QSize size = sizeToDraw(source, shownSizes_);
    const QList<WallPanel> panels = panelsOf(source, wallPanels_);
    // The redraw decision uses the stored values, so it has to come before they are overwritten
    // below.
    const bool redraw = !drawsTheSamePattern(open->source, source) || size != open->drawnSize ||
                        panels != open->panels;
    open->source = source;
    open->panels = panels;
    open->drawnSize = size;
    if (redraw) {
        deliverPattern(*open);
    }
}

void PlaceholderCaptureBackend::close(const QUuid& sourceId) {
    // Withdrawing comes first, so once close returns the drawing thread puts nothing more into the
    // slot.
    drawing_.withdraw(sourceId);
    openSources_.remove(sourceId);
}

void PlaceholderCaptureBackend::setShownSizes(const QHash<QUuid, PixelSize>& sizes) {
    shownSizes_ = sizes;
    // Only sources whose drawn size changed are redrawn. A source missing from the new sizes gets
    // an empty size, so its pattern is cleared.
    for (OpenSource& open : openSources_) {
        const QSize size = sizeToDraw(open.source, shownSizes_);
        if (size != open.drawnSize) {
            open.drawnSize = size;
            deliverPattern(open);
        }
    }
}

void PlaceholderCaptureBackend::setWallPanels(const WallPanelTable& panels) {
    wallPanels_ = panels;
    for (OpenSource& open : openSources_) {
        QList<WallPanel> drawn = panelsOf(open.source, wallPanels_);
        if (drawn != open.panels) {
            open.panels = std::move(drawn);
            deliverPattern(open);
        }
    }
}

QSize PlaceholderCaptureBackend::sizeToDraw(
    const Source& source, const std::optional<QHash<QUuid, PixelSize>>& shownSizes) {
    // Without shown sizes, a source draws at its own size. With them, a source that is not listed
    // gets an empty size and draws nothing.
    if (!shownSizes) {
        return PlaceholderRenderer::ownSize(source);
    }
    const auto shown = shownSizes->constFind(source.id);
    return shown == shownSizes->constEnd() ? QSize()
                                           : PlaceholderRenderer::drawnSize(source, *shown);
}

// A source shown nowhere loses its pattern at once. A pattern drawn in one band, which could
// not be stopped part-way anyway, is drawn at once; a larger one on the drawing thread, the
// source keeping its pattern before until it is ready.
void PlaceholderCaptureBackend::deliverPattern(const OpenSource& open) {
    const qint64 pixels = qint64(open.drawnSize.width()) * open.drawnSize.height();
    // More pixels than one band goes to the drawing thread; one band or fewer is drawn here.
    if (pixels > PlaceholderRenderer::kBandPixels) {
        open.slot->expectFrame();
        drawing_.request(open.source, open.drawnSize, open.slot, open.panels);
        return;
    }
    // Any larger drawing still queued or running for this source is withdrawn first, so it cannot
    // later overwrite the small pattern put here.
    drawing_.withdraw(open.source.id);
    const std::optional<QImage> pattern =
        open.drawnSize.isEmpty()
            ? std::nullopt
            : PlaceholderRenderer().renderPlaceholder(open.source, open.drawnSize, {}, open.panels);
    // An empty size or a failed render puts null, clearing the slot's pattern.
    open.slot->put(pattern ? frameOfImage(*pattern) : nullptr);
}

QHash<QUuid, BgraFrame> PlaceholderCaptureBackend::stillFrames(
    const QList<Source>& sources, const std::optional<QHash<QUuid, PixelSize>>& shownSizes,
    const WallPanelTable& panels) {
    const PlaceholderRenderer renderer;
    QHash<QUuid, BgraFrame> frames;
    for (const Source& source : sources) {
        // Sources that are not patterns get an empty size and are skipped, as are pattern sources
        // that have no shown size.
        const QSize size = isPattern(source) ? sizeToDraw(source, shownSizes) : QSize();
        if (size.isEmpty()) {
            continue;
        }
        if (std::optional<QImage> picture =
                renderer.renderPlaceholder(source, size, {}, panelsOf(source, panels))) {
            frames.insert(source.id, frameOfImage(*picture));
        }
    }
    return frames;
}

}  // namespace tavorin

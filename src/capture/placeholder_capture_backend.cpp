#include "capture/placeholder_capture_backend.h"

namespace tavorin {

namespace {

// The fields the pattern is drawn from.
bool drawsTheSamePattern(const Source& a, const Source& b) {
    return a.placeholderStyle == b.placeholderStyle && a.pixelWidth == b.pixelWidth &&
           a.pixelHeight == b.pixelHeight && a.displayName == b.displayName && a.name == b.name &&
           a.placeholderImageData == b.placeholderImageData;
}

}  // namespace

void PlaceholderCaptureBackend::open(const Source& source, std::shared_ptr<FrameSlot> slot) {
    const OpenSource opened{source, std::move(slot)};
    openSources_.insert(source.id, opened);
    deliverPattern(opened);
}

void PlaceholderCaptureBackend::update(const Source& source) {
    const auto open = openSources_.find(source.id);
    if (open == openSources_.end()) {
        return;
    }
    const bool redraw = !drawsTheSamePattern(open->source, source);
    open->source = source;
    if (redraw) {
        deliverPattern(*open);
    }
}

void PlaceholderCaptureBackend::close(const QUuid& sourceId) {
    openSources_.remove(sourceId);
}

// A pattern that cannot be allocated leaves the source without a frame.
void PlaceholderCaptureBackend::deliverPattern(const OpenSource& open) const {
    const std::optional<QImage> pattern = renderer_.renderPlaceholder(open.source);
    std::optional<BgraBuffer> pixels = pattern ? BgraBuffer::wrap(*pattern) : std::nullopt;
    open.slot->put(pixels ? std::make_shared<const BgraBuffer>(std::move(*pixels)) : nullptr);
}

QHash<QUuid, QImage> PlaceholderCaptureBackend::stillFrames(const QList<Source>& sources) {
    const PlaceholderRenderer renderer;
    QHash<QUuid, QImage> frames;
    for (const Source& source : sources) {
        if (source.type != SourceType::placeholder && !source.isPlaceholder) {
            continue;
        }
        if (std::optional<QImage> picture = renderer.renderPlaceholder(source)) {
            frames.insert(source.id, *picture);
        }
    }
    return frames;
}

}  // namespace tavorin

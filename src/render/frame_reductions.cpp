#include "render/frame_reductions.h"

#include "render/frame_scaler.h"

namespace tavorin {

// A step is named after the frame it starts from and the size it reaches, which is enough: a
// frame is halved in width and in height for as long as each is more than twice too large, so
// the size reached fixes every step on the way.
QImage FrameReductions::reducedFor(const BgraBuffer& frame, const TilePlacement& placement) {
    Step step{frame.id(), QSize(frame.width(), frame.height())};
    QImage source = steps_.value(step);
    if (source.isNull()) {
        source = kept(step, frame.imageView());
    }
    while (!source.isNull() && FrameScaler::needsHalving(source, placement)) {
        step.size = FrameScaler::halvedSize(source.size(), placement);
        const QImage known = steps_.value(step);
        source = known.isNull() ? kept(step, halved(source, placement)) : known;
    }
    return source;
}

QImage FrameReductions::kept(const Step& step, const QImage& image) {
    if (!image.isNull()) {
        steps_.insert(step, image);
    }
    return image;
}

// The halved image lives in a block of the cache's pool, given back when the last copy of the
// image goes away.
QImage FrameReductions::halved(const QImage& source, const TilePlacement& placement) const {
    if (!memory_) {
        return FrameScaler::halvedTowards(source, placement);
    }
    const QSize size = FrameScaler::halvedSize(source.size(), placement);
    std::optional<BgraBuffer> block = memory_->newPicture(size.width(), size.height());
    if (!block) {
        return {};
    }
    auto* held = new BgraBuffer(std::move(*block));
    QImage half(
        held->bits(), held->width(), held->height(), held->bytesPerLine(), source.format(),
        [](void* buffer) { delete static_cast<BgraBuffer*>(buffer); }, held);
    return FrameScaler::halveInto(source, placement, half) ? half : QImage();
}

}  // namespace tavorin

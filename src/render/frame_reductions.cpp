#include "render/frame_reductions.h"

#include "render/frame_scaler.h"

namespace tavorin {

// A step is named after the frame it starts from and the size it reaches, which is enough: a
// frame is halved in width and in height for as long as each is more than twice too large, so
// the size reached fixes every step on the way.
QImage FrameReductions::reducedFor(const QImage& frame, const TilePlacement& placement) {
    Step step{frame.cacheKey(), frame.size()};
    QImage source = steps_.value(step);
    if (source.isNull()) {
        source = kept(step, FrameScaler::scalable(frame));
    }
    while (!source.isNull() && FrameScaler::needsHalving(source, placement)) {
        step.size = FrameScaler::halvedSize(source.size(), placement);
        const QImage known = steps_.value(step);
        source = known.isNull() ? kept(step, FrameScaler::halvedTowards(source, placement)) : known;
    }
    return source;
}

QImage FrameReductions::kept(const Step& step, const QImage& image) {
    if (!image.isNull()) {
        steps_.insert(step, image);
    }
    return image;
}

}  // namespace tavorin

#pragma once

#include "render/bgra_buffer.h"
#include "render/scaled_frame_cache.h"
#include "render/tile_placement.h"

#include <QHash>
#include <QImage>

namespace tavorin {

// The frames one render reads, halved towards the sizes its mappings are drawn at. Every step
// (a frame halved to one size) is made once and shared by every mapping that needs it, however
// many show the same frame. Meant for one render on one thread; the images it hands out may
// then be read from any thread while the render's frames live. Halved frames take their memory
// from the caller's scaled-frame cache when there is one, so that a frame reduced every render
// allocates nothing once the cache is warm.
class FrameReductions {
public:
    explicit FrameReductions(ScaledFrameCache* memory = nullptr) : memory_(memory) {}

    // `frame` ready for a FrameScaler::Reduced to `placement`; null when it cannot be scaled
    // or memory ran short.
    QImage reducedFor(const BgraBuffer& frame, const TilePlacement& placement);

private:
    struct Step {
        quint64 frameId = 0;
        QSize size;
        bool operator==(const Step&) const = default;
    };
    friend size_t qHash(const Step& step, size_t seed) {
        return qHashMulti(seed, step.frameId, step.size.width(), step.size.height());
    }

    QImage kept(const Step& step, const QImage& image);
    QImage halved(const QImage& source, const TilePlacement& placement) const;

    ScaledFrameCache* const memory_;
    QHash<Step, QImage> steps_;
};

}  // namespace tavorin

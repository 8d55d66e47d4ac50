#include "model/segment_feed.h"

#include <algorithm>

namespace tavorin {

std::optional<SegmentFeed> segmentFeedOf(const Project& project, const QUuid& outputId) {
    const bool routed = std::ranges::any_of(
        project.routes, [&](const CanvasOutputRoute& route) { return route.outputId == outputId; });
    if (routed) {
        return std::nullopt;
    }
    for (const WallSplit& split : project.splits) {
        for (qsizetype i = 0; i < split.segments.size(); ++i) {
            if (split.segments[i].outputId == outputId) {
                return SegmentFeed{split.id, split.canvasId, i, split.segments[i].rect};
            }
        }
    }
    return std::nullopt;
}

}  // namespace tavorin

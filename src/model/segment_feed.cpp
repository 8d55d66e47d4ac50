#include "model/segment_feed.h"

#include <algorithm>

namespace tavorin {

std::optional<SegmentFeed> segmentFeedOf(const Project& project, const QUuid& outputId) {
    return segmentFeedOf(project.routes, project.splits, outputId);
}

std::optional<SegmentFeed> segmentFeedOf(const QList<CanvasOutputRoute>& routes,
                                         const QList<WallSplit>& splits, const QUuid& outputId) {
    const bool routed = std::ranges::any_of(
        routes, [&](const CanvasOutputRoute& route) { return route.outputId == outputId; });
    if (routed) {
        return std::nullopt;
    }
    for (const WallSplit& split : splits) {
        for (qsizetype i = 0; i < split.segments.size(); ++i) {
            if (split.segments[i].outputId == outputId) {
                return SegmentFeed{split.id, split.canvasId, i, split.segments[i].rect};
            }
        }
    }
    return std::nullopt;
}

std::optional<OutputFeed> outputFeedOf(const QList<CanvasOutputRoute>& routes,
                                       const QList<WallSplit>& splits, const QUuid& outputId) {
    const auto route = std::ranges::find_if(
        routes, [&](const CanvasOutputRoute& r) { return r.outputId == outputId; });
    if (route != routes.cend()) {
        return OutputFeed{route->canvasId, std::nullopt};
    }
    if (std::optional<SegmentFeed> segment = segmentFeedOf(routes, splits, outputId)) {
        return OutputFeed{segment->canvasId, segment};
    }
    return std::nullopt;
}

}  // namespace tavorin

#pragma once

#include "model/project.h"

#include <QList>

#include <optional>

namespace tavorin {

// The wall segment that drives an output: an output that no route feeds shows the first
// segment, in the order of splits and then of their segments, that names it.
struct SegmentFeed {
    QUuid splitId;
    QUuid canvasId;
    qsizetype segmentIndex = 0;
    PixelRect rect;
    bool operator==(const SegmentFeed&) const = default;
};

std::optional<SegmentFeed> segmentFeedOf(const Project& project, const QUuid& outputId);
std::optional<SegmentFeed> segmentFeedOf(const QList<CanvasOutputRoute>& routes,
                                         const QList<WallSplit>& splits, const QUuid& outputId);

// What an output shows: the canvas of the first route to it (nothing more when that canvas is
// missing: later routes and segments are not consulted), else the segment that drives it.
struct OutputFeed {
    QUuid canvasId;
    std::optional<SegmentFeed> segment;
    bool operator==(const OutputFeed&) const = default;
};

std::optional<OutputFeed> outputFeedOf(const QList<CanvasOutputRoute>& routes,
                                       const QList<WallSplit>& splits, const QUuid& outputId);

}  // namespace tavorin

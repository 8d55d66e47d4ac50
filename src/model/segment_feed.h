#pragma once

#include "model/project.h"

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

}  // namespace tavorin

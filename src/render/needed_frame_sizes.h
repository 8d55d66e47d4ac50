#pragma once

#include "model/project.h"

#include <QHash>
#include <QList>
#include <QUuid>

namespace tavorin {

// One picture drawn of a canvas: the whole canvas at `size` (an output's frame, a render, a
// preview).
struct CanvasTarget {
    QUuid canvasId;
    PixelSize size;
    bool operator==(const CanvasTarget&) const = default;
};

// The largest size, per side, at which each source's frame is drawn into the given pictures:
// the full scaled rectangles of its mappings (as the renderer places them), wherever any part
// of them shows. A mapping lying wholly under a later one whose source is always opaque (a
// placeholder pattern other than an embedded image) shows nothing; only the largest such cover
// on each picture is looked at, so that the cost stays linear in the number of mappings.
// Sources shown in none of the pictures are not listed.
class NeededFrameSizes {
public:
    static QHash<QUuid, PixelSize> of(const Project& project, const QList<CanvasTarget>& targets);
};

}  // namespace tavorin

#include "render/needed_frame_sizes.h"

#include "render/mapping_placement.h"
#include "render/raster_size.h"

#include <QSet>

#include <algorithm>

namespace tavorin {

namespace {

QSet<QUuid> alwaysOpaqueSources(const QList<Source>& sources) {
    QSet<QUuid> ids;
    for (const Source& source : sources) {
        const bool isPattern = source.type == SourceType::placeholder || source.isPlaceholder;
        if (isPattern && source.placeholderStyle != PlaceholderStyle::image) {
            ids.insert(source.id);
        }
    }
    return ids;
}

qint64 area(const QRect& rect) {
    return qint64(rect.width()) * rect.height();
}

void raise(QHash<QUuid, PixelSize>& sizes, const QUuid& sourceId, const TilePlacement& placement) {
    PixelSize& size = sizes[sourceId];
    size.w = std::max(size.w, placement.width);
    size.h = std::max(size.h, placement.height);
}

// Later mappings are looked at first, so that each one meets the covers drawn over it.
void addTarget(QHash<QUuid, PixelSize>& sizes, const QList<Mapping>& mappings,
               const Canvas& canvas, const QSize& bitmap, const QSet<QUuid>& opaque) {
    QRect largestCover;
    for (auto mapping = mappings.crbegin(); mapping != mappings.crend(); ++mapping) {
        if (mapping->canvasId != canvas.id) {
            continue;
        }
        const TilePlacement placement = mappingPlacement(mapping->rect, canvas, bitmap);
        if (placement.visible.isEmpty() || largestCover.contains(placement.visible)) {
            continue;
        }
        raise(sizes, mapping->sourceId, placement);
        if (opaque.contains(mapping->sourceId) && area(placement.visible) > area(largestCover)) {
            largestCover = placement.visible;
        }
    }
}

}  // namespace

QHash<QUuid, PixelSize> NeededFrameSizes::of(const Project& project,
                                             const QList<CanvasTarget>& targets) {
    const QSet<QUuid> opaque = alwaysOpaqueSources(project.sources);
    QHash<QUuid, PixelSize> sizes;
    for (const CanvasTarget& target : targets) {
        const auto canvas = std::find_if(project.canvases.cbegin(), project.canvases.cend(),
                                         [&](const Canvas& c) { return c.id == target.canvasId; });
        if (canvas == project.canvases.cend() || !isRasterSizeAllowed(target.size.w, target.size.h)) {
            continue;
        }
        addTarget(sizes, project.mappings, *canvas, QSize(int(target.size.w), int(target.size.h)),
                  opaque);
    }
    return sizes;
}

}  // namespace tavorin

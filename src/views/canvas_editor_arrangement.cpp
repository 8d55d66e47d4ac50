#include "views/canvas_editor_arrangement.h"

#include "store/record_lookup.h"
#include "views/canvas_editor_pixel_math.h"

namespace tavorin::CanvasEditorArrangement {

using PixelMath::Wide;

namespace {

qint64 centred(qint64 extent, qint64 size) {
    return PixelMath::clamp((Wide(extent) - size) / 2);
}

bool swapWithNeighbour(QList<Mapping>& mappings, qint64 index, qint64 neighbour) {
    if (index < 0 || neighbour < 0 || neighbour >= mappings.size() ||
        mappings[neighbour].canvasId != mappings[index].canvasId) {
        return false;
    }
    mappings.swapItemsAt(index, neighbour);
    return true;
}

bool moveToEnd(QList<Mapping>& mappings, qint64 index, bool front) {
    if (index < 0) {
        return false;
    }
    const QList<Mapping> before = mappings;
    const Mapping moved = mappings.takeAt(index);
    qint64 at = front ? mappings.size() : 0;
    if (front) {
        for (qint64 i = mappings.size() - 1; i >= 0; --i) {
            if (mappings[i].canvasId == moved.canvasId) {
                at = i + 1;
                break;
            }
        }
    } else {
        for (qint64 i = 0; i < mappings.size(); ++i) {
            if (mappings[i].canvasId == moved.canvasId) {
                at = i;
                break;
            }
        }
    }
    mappings.insert(at, moved);
    return mappings != before;
}

}  // namespace

PixelRect aligned(const PixelRect& rect, Alignment alignment, const Canvas& canvas) {
    PixelRect r = rect;
    switch (alignment) {
    case Alignment::left: r.x = 0; break;
    case Alignment::horizontalCenter: r.x = centred(canvas.pixelWidth, r.w); break;
    case Alignment::right: r.x = PixelMath::clamp(Wide(canvas.pixelWidth) - r.w); break;
    case Alignment::top: r.y = 0; break;
    case Alignment::verticalCenter: r.y = centred(canvas.pixelHeight, r.h); break;
    case Alignment::bottom: r.y = PixelMath::clamp(Wide(canvas.pixelHeight) - r.h); break;
    }
    return r;
}

std::optional<PixelRect> placed(const PixelRect& rect, Placement placement, const Canvas& canvas,
                                const Source* source) {
    const qint64 W = canvas.pixelWidth;
    const qint64 H = canvas.pixelHeight;
    switch (placement) {
    case Placement::fill: return PixelRect{0, 0, W, H};
    case Placement::center: return PixelRect{centred(W, rect.w), centred(H, rect.h), rect.w, rect.h};
    case Placement::native:
        if (source == nullptr) {
            return std::nullopt;
        }
        return PixelRect{centred(W, source->pixelWidth), centred(H, source->pixelHeight),
                         source->pixelWidth, source->pixelHeight};
    }
    return std::nullopt;
}

bool reorder(QList<Mapping>& mappings, const QUuid& id, Order order) {
    const qint64 index = indexOfId(mappings, id);
    switch (order) {
    case Order::forward: return swapWithNeighbour(mappings, index, index + 1);
    case Order::backward: return swapWithNeighbour(mappings, index, index - 1);
    case Order::toFront: return moveToEnd(mappings, index, true);
    case Order::toBack: return moveToEnd(mappings, index, false);
    }
    return false;
}

}  // namespace tavorin::CanvasEditorArrangement

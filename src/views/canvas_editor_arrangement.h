#pragma once

#include "model/canvas.h"
#include "model/mapping.h"
#include "model/source.h"

#include <QList>
#include <QUuid>

#include <optional>

namespace tavorin {

// The toolbar's placement commands: where a rectangle goes on its canvas (integer division
// truncating toward zero) and where a mapping goes in the project's drawing order.
namespace CanvasEditorArrangement {

enum class Alignment { left, horizontalCenter, right, top, verticalCenter, bottom };
enum class Placement { fill, center, native };
enum class Order { toFront, forward, backward, toBack };

PixelRect aligned(const PixelRect& rect, Alignment alignment, const Canvas& canvas);
// None for `native` without a source.
std::optional<PixelRect> placed(const PixelRect& rect, Placement placement, const Canvas& canvas,
                                const Source* source);

// Moves the mapping `id` within `mappings` (all canvases). Forward and backward swap with the
// neighbour only when it is on the same canvas; to front and to back move it next to the last
// or first other mapping of its canvas. Returns whether the list changed.
bool reorder(QList<Mapping>& mappings, const QUuid& id, Order order);
// The same for several mappings of one canvas at once, keeping their order among themselves;
// a selected neighbour does not block a step.
bool reorder(QList<Mapping>& mappings, const QList<QUuid>& ids, Order order);

// The union of rectangles (none: an empty rectangle at the origin).
PixelRect bounds(const QList<PixelRect>& rects);
// Aligns rectangles among themselves: to the left, centre or right of their union, and so on.
QList<PixelRect> alignedAmong(const QList<PixelRect>& rects, Alignment alignment);
// Spreads three or more rectangles so the gaps between them are equal (the first and the last
// along the axis stay where they are; a remainder goes to the later gaps). Fewer stay as they are.
QList<PixelRect> distributed(const QList<PixelRect>& rects, bool horizontally);

}  // namespace CanvasEditorArrangement
}  // namespace tavorin

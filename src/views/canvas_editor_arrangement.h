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

}  // namespace CanvasEditorArrangement
}  // namespace tavorin

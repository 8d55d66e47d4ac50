#pragma once

#include "model/canvas.h"
#include "model/pixel_geometry.h"
#include "render/tile_placement.h"

#include <QSize>

namespace tavorin {

// Where a mapping's rectangle, in canvas pixels, is drawn on a bitmap of `bitmap` size that
// shows the whole canvas. Scaled edges are rounded to the nearest pixel (halves up), each edge
// on its own: rectangles that meet on the canvas meet in the picture, with no gap and no
// overlap, and whole-pixel rectangles at whole-number scales land exactly on pixels. A canvas
// dimension of 0 or less counts as 1 pixel.
TilePlacement mappingPlacement(const PixelRect& rect, const Canvas& canvas, const QSize& bitmap);

// The part of the rectangle from (x0, y0) to (x1, y1), exclusive, inside `bounds`.
QRect visiblePart(qint64 x0, qint64 y0, qint64 x1, qint64 y1, const QRect& bounds);

}  // namespace tavorin

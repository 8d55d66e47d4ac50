#pragma once

#include "model/pixel_geometry.h"

#include <QPointF>
#include <QRectF>
#include <Qt>

#include <array>
#include <optional>

namespace tavorin {

// The eight resize handles of the selected mapping, in drawing order; the first four are
// the corners. Where hit squares overlap, the later one in this order wins.
enum class HandlePosition {
    topLeft,
    topRight,
    bottomLeft,
    bottomRight,
    topCenter,
    bottomCenter,
    leftCenter,
    rightCenter,
};

namespace CanvasEditorHandles {

inline constexpr double kHandleSize = 8;      // drawn size of a corner knob, view points
inline constexpr double kHandleHitSize = 14;  // square that takes a drag, view points
inline constexpr qint64 kMinimumSize = 10;    // canvas pixels

inline constexpr std::array<HandlePosition, 8> kAll{
    HandlePosition::topLeft,     HandlePosition::topRight,     HandlePosition::bottomLeft,
    HandlePosition::bottomRight, HandlePosition::topCenter,    HandlePosition::bottomCenter,
    HandlePosition::leftCenter,  HandlePosition::rightCenter,
};

bool isCorner(HandlePosition handle);
bool movesLeft(HandlePosition handle);
bool movesRight(HandlePosition handle);
bool movesTop(HandlePosition handle);
bool movesBottom(HandlePosition handle);

// The centre of a handle on the drawn rectangle of the mapping.
QPointF point(HandlePosition handle, const QRectF& drawn);
// The handle whose hit square holds `at`; the later one where squares overlap.
std::optional<HandlePosition> hit(const QPointF& at, const QRectF& drawn);
Qt::CursorShape cursor(HandlePosition handle);

// The rectangle after dragging `handle` by (dx, dy) canvas pixels, before snapping; width and
// height are raised to the minimum, the origin is not corrected.
PixelRect resized(const PixelRect& original, HandlePosition handle, qint64 dx, qint64 dy);

}  // namespace CanvasEditorHandles
}  // namespace tavorin

/*
 * Turns the eight resize handles into geometry: which edges of a rectangle each one moves, where
 * its centre sits on a drawn rectangle, which one a view point hits, its cursor, and the rectangle
 * after a drag. The four edge predicates drive both point and resized, so a handle is drawn on the
 * edge its drag changes. A handle that moves neither edge of an axis sits at that axis's middle.
 */
#include "views/canvas_editor_handles.h"

#include "views/canvas_editor_pixel_math.h"

#include <algorithm>

namespace tavorin::CanvasEditorHandles {

using H = HandlePosition;

bool isCorner(HandlePosition handle) {
    return handle == H::topLeft || handle == H::topRight || handle == H::bottomLeft ||
           handle == H::bottomRight;
}

bool movesLeft(HandlePosition handle) {
    return handle == H::topLeft || handle == H::bottomLeft || handle == H::leftCenter;
}

bool movesRight(HandlePosition handle) {
    return handle == H::topRight || handle == H::bottomRight || handle == H::rightCenter;
}

bool movesTop(HandlePosition handle) {
    return handle == H::topLeft || handle == H::topRight || handle == H::topCenter;
}

bool movesBottom(HandlePosition handle) {
    return handle == H::bottomLeft || handle == H::bottomRight || handle == H::bottomCenter;
}

// For drawn (10, 20, 100, 40), rightCenter moves only the right edge, so x is 110 and y falls to
// the middle, 40.
QPointF point(HandlePosition handle, const QRectF& drawn) {
    const double x = movesLeft(handle) ? drawn.left()
                     : movesRight(handle) ? drawn.left() + drawn.width()
                                          : drawn.left() + drawn.width() / 2;
    const double y = movesTop(handle) ? drawn.top()
                     : movesBottom(handle) ? drawn.top() + drawn.height()
                                           : drawn.top() + drawn.height() / 2;
    return {x, y};
}

// Each square is half-open, [centre − 7, centre + 7) on both axes. The loop does not stop at a
// match, so on a rectangle narrower than 14 points a centre handle, later in kAll, takes the point
// from a corner.
std::optional<HandlePosition> hit(const QPointF& at, const QRectF& drawn) {
    std::optional<HandlePosition> found;
    constexpr double half = kHandleHitSize / 2;
    for (HandlePosition handle : kAll) {
        const QPointF centre = point(handle, drawn);
        if (at.x() >= centre.x() - half && at.x() < centre.x() + half &&
            at.y() >= centre.y() - half && at.y() < centre.y() + half) {
            found = handle;
        }
    }
    return found;
}

Qt::CursorShape cursor(HandlePosition handle) {
    if (handle == H::topCenter || handle == H::bottomCenter) {
        return Qt::SizeVerCursor;
    }
    if (handle == H::leftCenter || handle == H::rightCenter) {
        return Qt::SizeHorCursor;
    }
    return Qt::CrossCursor;
}

// Dragging topLeft of (100, 50, 200, 80) by (30, −10) gives (130, 40, 170, 90). Dragging it by 195
// leaves w at 5, which is raised to 10 while x stays 295, so the right edge moves out to 305.
PixelRect resized(const PixelRect& original, HandlePosition handle, qint64 dx, qint64 dy) {
    using PixelMath::Wide;
    Wide x = original.x;
    Wide y = original.y;
    Wide w = original.w;
    Wide h = original.h;
    if (movesLeft(handle)) {
        x += dx;
        w -= dx;
    }
    if (movesRight(handle)) {
        w += dx;
    }
    if (movesTop(handle)) {
        y += dy;
        h -= dy;
    }
    if (movesBottom(handle)) {
        h += dy;
    }
    return {PixelMath::clamp(x), PixelMath::clamp(y),
            std::max(PixelMath::clamp(w), kMinimumSize), std::max(PixelMath::clamp(h), kMinimumSize)};
}

}  // namespace tavorin::CanvasEditorHandles

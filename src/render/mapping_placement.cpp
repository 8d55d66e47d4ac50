#include "render/mapping_placement.h"

#include <algorithm>
#include <cmath>

namespace tavorin {

namespace {

// Far beyond any bitmap; keeps absurd mapping coordinates within integer range.
constexpr double kFarEdge = double(qint64(1) << 40);

qint64 snapped(double position) {
    return qint64(std::floor(std::clamp(position, -kFarEdge, kFarEdge) + 0.5));
}

}  // namespace

QRect visiblePart(qint64 x0, qint64 y0, qint64 x1, qint64 y1, const QRect& bounds) {
    const qint64 left = std::max<qint64>(x0, bounds.left());
    const qint64 top = std::max<qint64>(y0, bounds.top());
    const qint64 right = std::min<qint64>(x1, bounds.left() + bounds.width());
    const qint64 bottom = std::min<qint64>(y1, bounds.top() + bounds.height());
    if (left >= right || top >= bottom) {
        return {};
    }
    return QRect(int(left), int(top), int(right - left), int(bottom - top));
}

TilePlacement mappingPlacement(const PixelRect& rect, const Canvas& canvas, const QSize& bitmap) {
    const double sx = double(bitmap.width()) / double(std::max<qint64>(canvas.pixelWidth, 1));
    const double sy = double(bitmap.height()) / double(std::max<qint64>(canvas.pixelHeight, 1));
    const qint64 xa = snapped(sx * double(rect.x));
    const qint64 xb = snapped(sx * (double(rect.x) + double(rect.w)));
    const qint64 ya = snapped(sy * double(rect.y));
    const qint64 yb = snapped(sy * (double(rect.y) + double(rect.h)));
    const qint64 x0 = std::min(xa, xb);
    const qint64 y0 = std::min(ya, yb);
    const qint64 x1 = std::max(xa, xb);
    const qint64 y1 = std::max(ya, yb);
    return {x0, y0, x1 - x0, y1 - y0, visiblePart(x0, y0, x1, y1, QRect(QPoint(), bitmap))};
}

}  // namespace tavorin

#include "model/segment_overlap.h"

#include <algorithm>
#include <limits>

namespace tavorin {
namespace {

// start + extent, held at the largest value where the sum leaves the 64-bit range.
qint64 endOf(qint64 start, qint64 extent) {
    qint64 end = 0;
    return __builtin_add_overflow(start, extent, &end) ? std::numeric_limits<qint64>::max() : end;
}

}  // namespace

qint64 rightOf(const PixelRect& rect) {
    return endOf(rect.x, rect.w);
}

qint64 bottomOf(const PixelRect& rect) {
    return endOf(rect.y, rect.h);
}

std::optional<SideOverlap> sideOverlapOf(const PixelRect& a, const PixelRect& b) {
    if (a.w < 1 || a.h < 1 || b.w < 1 || b.h < 1) {
        return std::nullopt;
    }
    const qint64 left = std::max(a.x, b.x);
    const qint64 top = std::max(a.y, b.y);
    const qint64 right = std::min(endOf(a.x, a.w), endOf(b.x, b.w));
    const qint64 bottom = std::min(endOf(a.y, a.h), endOf(b.y, b.h));
    qint64 width = 0;
    qint64 height = 0;
    if (__builtin_sub_overflow(right, left, &width) || __builtin_sub_overflow(bottom, top, &height) ||
        width < 1 || height < 1) {
        return std::nullopt;
    }
    const bool acrossWidth =
        height == std::min(a.h, b.h) && width < std::min(a.w, b.w) && a.x != b.x;
    const bool acrossHeight =
        width == std::min(a.w, b.w) && height < std::min(a.h, b.h) && a.y != b.y;
    if (acrossWidth == acrossHeight) {
        return std::nullopt;
    }
    return acrossWidth ? SideOverlap{Qt::Horizontal, left, width}
                       : SideOverlap{Qt::Vertical, top, height};
}

}  // namespace tavorin

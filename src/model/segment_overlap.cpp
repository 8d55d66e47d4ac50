#include "model/segment_overlap.h"

#include <algorithm>

namespace tavorin {

std::optional<SideOverlap> sideOverlapOf(const PixelRect& a, const PixelRect& b) {
    if (a.w < 1 || a.h < 1 || b.w < 1 || b.h < 1) {
        return std::nullopt;
    }
    const qint64 left = std::max(a.x, b.x);
    const qint64 top = std::max(a.y, b.y);
    const qint64 width = std::min(a.x + a.w, b.x + b.w) - left;
    const qint64 height = std::min(a.y + a.h, b.y + b.h) - top;
    if (width < 1 || height < 1) {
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

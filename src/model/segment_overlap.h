#pragma once

#include "model/pixel_geometry.h"

#include <QtGlobal>

#include <optional>

namespace tavorin {

// How two wall segments overlap along a whole side, as projectors side by side or one above
// the other do: the overlap runs along `axis` from `start` for `extent` canvas pixels. A
// corner shared with a diagonal neighbour, or one segment inside the other, is no side overlap.
struct SideOverlap {
    Qt::Orientation axis = Qt::Horizontal;
    qint64 start = 0;
    qint64 extent = 0;
    bool operator==(const SideOverlap&) const = default;
};

std::optional<SideOverlap> sideOverlapOf(const PixelRect& a, const PixelRect& b);

// a.x + a.w (and so on), held at the largest value where the sum leaves the 64-bit range.
qint64 rightOf(const PixelRect& rect);
qint64 bottomOf(const PixelRect& rect);

}  // namespace tavorin

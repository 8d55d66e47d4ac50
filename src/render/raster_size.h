#pragma once

#include <QtGlobal>

namespace tavorin {

// Largest raster the renderer and the placeholder generator allocate: each side up to 32768
// pixels and at most 2^28 pixels (1 GiB of BGRA). Larger requests fail as values instead of
// exhausting memory.
inline constexpr qint64 kMaxRasterSide = 32768;
inline constexpr qint64 kMaxRasterPixels = qint64(1) << 28;

constexpr bool isRasterSizeAllowed(qint64 width, qint64 height) {
    return width >= 1 && height >= 1 && width <= kMaxRasterSide && height <= kMaxRasterSide &&
           width * height <= kMaxRasterPixels;
}

}  // namespace tavorin

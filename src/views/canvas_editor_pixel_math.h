#pragma once

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavorin::PixelMath {

// Canvas coordinates are 64-bit; sums and differences of two of them are formed in 128 bits
// and clamped back, so hostile layouts (huge or negative positions) never overflow.
__extension__ using Wide = __int128;

inline qint64 clamp(Wide value) {
    constexpr Wide lowest = std::numeric_limits<qint64>::min();
    constexpr Wide highest = std::numeric_limits<qint64>::max();
    return static_cast<qint64>(value < lowest ? lowest : (value > highest ? highest : value));
}

inline Wide magnitude(Wide value) {
    return value < 0 ? -value : value;
}

// Whole canvas pixels from a distance in view points: rounded, halves away from zero.
inline qint64 roundedPixels(double points, double scale) {
    constexpr double limit = 4.0e18;
    const double pixels = scale > 0 ? points / scale : 0.0;
    if (!std::isfinite(pixels)) {
        return 0;
    }
    return std::llround(std::clamp(pixels, -limit, limit));
}

}  // namespace tavorin::PixelMath

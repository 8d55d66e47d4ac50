#pragma once

#include <QString>

#include <cstdint>

namespace tavorin {

// The first mode of the size whose rate is within 0.5 of `frameRate` (so 24, 30 and 60 get the
// 23.98, 29.97 and 59.94 modes), else the first of the size, else 1080p30 ("Hp30").
std::uint32_t resolveDisplayMode(int width, int height, double frameRate);

// "48703330" for "Hp30": upper-case hexadecimal without leading zeros.
QString displayModeHex(std::uint32_t code);

}  // namespace tavorin

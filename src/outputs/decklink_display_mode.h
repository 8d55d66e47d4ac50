#pragma once

#include <QString>

#include <cstdint>
#include <span>

namespace tavorin {

// One display mode an SDI output can be opened in: a picture size, a rate and the card's
// four-character code for it (first character in the most significant byte).
struct DeckLinkDisplayMode {
    int width = 0;
    int height = 0;
    double framesPerSecond = 0.0;
    std::uint32_t code = 0;
};

// The 1080p, 720p and 2160p modes, in the order they are tried.
std::span<const DeckLinkDisplayMode> deckLinkDisplayModes();

// The first mode of the size whose rate is within 0.5 of `frameRate` (so 24, 30 and 60 get the
// 23.98, 29.97 and 59.94 modes), else the first of the size, else 1080p30 ("Hp30").
std::uint32_t resolveDisplayMode(int width, int height, double frameRate);

// "48703330" for "Hp30": upper-case hexadecimal without leading zeros.
QString displayModeHex(std::uint32_t code);

}  // namespace tavorin

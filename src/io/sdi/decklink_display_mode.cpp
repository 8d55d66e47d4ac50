#include "io/sdi/decklink_display_mode.h"

#include <tavorin/sdi_driver.h>

#include <array>
#include <cmath>

namespace tavorin {
namespace {

using sdi::sdiFourCC;

// One display mode an SDI output can be opened in: a picture size, a rate and the card's
// four-character code for it (first character in the most significant byte).
struct DeckLinkDisplayMode {
    int width = 0;
    int height = 0;
    double framesPerSecond = 0.0;
    std::uint32_t code = 0;
};

// The 1080p, 720p and 2160p modes, in the order they are tried.
constexpr std::array<DeckLinkDisplayMode, 19> kModes{{
    {1920, 1080, 23.98, sdiFourCC("23ps")}, {1920, 1080, 24, sdiFourCC("24ps")},
    {1920, 1080, 25, sdiFourCC("Hp25")},    {1920, 1080, 29.97, sdiFourCC("Hp29")},
    {1920, 1080, 30, sdiFourCC("Hp30")},    {1920, 1080, 50, sdiFourCC("Hp50")},
    {1920, 1080, 59.94, sdiFourCC("Hp59")}, {1920, 1080, 60, sdiFourCC("Hp60")},
    {1280, 720, 50, sdiFourCC("hp50")},     {1280, 720, 59.94, sdiFourCC("hp59")},
    {1280, 720, 60, sdiFourCC("hp60")},     {3840, 2160, 23.98, sdiFourCC("4k23")},
    {3840, 2160, 24, sdiFourCC("4k24")},    {3840, 2160, 25, sdiFourCC("4k25")},
    {3840, 2160, 29.97, sdiFourCC("4k29")}, {3840, 2160, 30, sdiFourCC("4k30")},
    {3840, 2160, 50, sdiFourCC("4k50")},    {3840, 2160, 59.94, sdiFourCC("4k59")},
    {3840, 2160, 60, sdiFourCC("4k60")},
}};

constexpr std::uint32_t kFallbackMode = sdiFourCC("Hp30");

}  // namespace

std::uint32_t resolveDisplayMode(int width, int height, double frameRate) {
    const auto hasSize = [&](const DeckLinkDisplayMode& mode) {
        return mode.width == width && mode.height == height;
    };
    for (const DeckLinkDisplayMode& mode : kModes) {
        if (hasSize(mode) && std::abs(mode.framesPerSecond - frameRate) < 0.5) {
            return mode.code;
        }
    }
    for (const DeckLinkDisplayMode& mode : kModes) {
        if (hasSize(mode)) {
            return mode.code;
        }
    }
    return kFallbackMode;
}

QString displayModeHex(std::uint32_t code) {
    return QString::number(code, 16).toUpper();
}

}  // namespace tavorin

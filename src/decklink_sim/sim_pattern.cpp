/*
 * Draws the test pictures that pattern inputs show, directly into a BGRA SimPicture.
 * drawSimPattern starts from an opaque black picture, picks a per-pixel colour function by style
 * name, and lets Painter fill every pixel with it. Names it does not match, "color_bars" and
 * "image" among them, get seven vertical colour bars. isSimPatternStyle checks names against a
 * fixed list.
 */
#include "decklink_sim/sim_pattern.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cstdint>

namespace tavorin::sim {
namespace {

using Colour = std::uint32_t;  // 0xAARRGGBB

constexpr Colour kWhite = 0xFFFFFFFF;
constexpr Colour kBlack = 0xFF000000;
constexpr std::array<Colour, 7> kBars = {0xFFBFBFBF, 0xFFBFBF00, 0xFF00BFBF, 0xFF00BF00,
                                         0xFFBF00BF, 0xFFBF0000, 0xFF0000BF};
constexpr std::array<Colour, 7> kSmpteMiddle = {0xFF0000BF, 0xFF131313, 0xFFBF00BF, 0xFF131313,
                                                0xFF00BFBF, 0xFF131313, 0xFFBFBFBF};
constexpr std::int32_t kCell = 64;

// "image" and "resolution" are accepted here even though drawSimPattern draws them as bars and as
// the grid.
const QStringList& styles() {
    static const QStringList names = {
        QStringLiteral("color_bars"),  QStringLiteral("checker"),     QStringLiteral("image"),
        QStringLiteral("smpte_bars"),  QStringLiteral("gradient"),    QStringLiteral("crosshatch"),
        QStringLiteral("solid_white"), QStringLiteral("solid_black"), QStringLiteral("solid_red"),
        QStringLiteral("solid_green"), QStringLiteral("solid_blue"),  QStringLiteral("resolution"),
    };
    return names;
}

class Painter {
public:
    explicit Painter(SimPicture& picture) : picture_(picture) {}

    // Stores the ARGB colour as bytes B, G, R, A, matching SimPicture's layout. There is no bounds
    // check, so x and y must lie inside the picture.
    void set(std::int32_t x, std::int32_t y, Colour colour) {
        std::uint8_t* pixel = picture_.bytes.data() +
                              std::size_t(y) * std::size_t(picture_.rowBytes) + std::size_t(x) * 4;
        pixel[0] = std::uint8_t(colour);
        pixel[1] = std::uint8_t(colour >> 8);
        pixel[2] = std::uint8_t(colour >> 16);
        pixel[3] = std::uint8_t(colour >> 24);
    }

    template <typename ColourAt>
    void fill(ColourAt colourAt) {
        for (std::int32_t y = 0; y < picture_.height; ++y) {
            for (std::int32_t x = 0; x < picture_.width; ++x) {
                set(x, y, colourAt(x, y));
            }
        }
    }

private:
    SimPicture& picture_;
};

// Only the low eight bits of level count; they are copied into red, green and blue with full
// alpha, so grey(128) is 0xFF808080.
Colour grey(int level) {
    const auto value = Colour(level & 0xFF);
    return 0xFF000000 | value << 16 | value << 8 | value;
}

Colour barAt(const std::array<Colour, 7>& bars, std::int32_t x, std::int32_t width) {
    // The 64-bit product avoids overflow, and x below width keeps the index in 0 to 6. Example:
    // width 1920 and x 1919 give 13433 / 1920 = 6.
    return bars[std::size_t(std::int64_t(x) * 7 / width)];
}

bool onGridLine(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    // Example: width 1920 gives lines at x 0, 64, ..., 1856, plus the closing line at 1919.
    return x % kCell == 0 || y % kCell == 0 || x == width - 1 || y == height - 1;
}

}  // namespace

bool isSimPatternStyle(const QString& style) {
    return styles().contains(style);
}

std::shared_ptr<SimPicture> drawSimPattern(const QString& style, std::int32_t width,
                                           std::int32_t height) {
    auto picture = SimPicture::black(width, height);
    Painter painter(*picture);
    if (style == QLatin1String("smpte_bars")) {
        painter.fill([&](std::int32_t x, std::int32_t y) {
            // Example: height 1080 gives full bars on rows 0 to 719, the middle strip on 720 to
            // 809, and the bottom strip from 810.
            if (y < height * 2 / 3) {
                return barAt(kBars, x, width);
            }
            if (y < height * 3 / 4) {
                return barAt(kSmpteMiddle, x, width);
            }
            return x < width * 5 / 7 ? (x < width / 7       ? 0xFF00214C
                                        : x < width * 2 / 7 ? kWhite
                                                            : 0xFF32006A)
                                     : 0xFF131313;
        });
    } else if (style == QLatin1String("checker")) {
        painter.fill([](std::int32_t x, std::int32_t y) {
            // Example: pixel (70, 10) lies in cell (1, 0); the sum is odd, so it is black.
            return ((x / kCell) + (y / kCell)) % 2 == 0 ? kWhite : kBlack;
        });
    } else if (style == QLatin1String("gradient")) {
        painter.fill([&](std::int32_t x, std::int32_t) {
            // Runs from 0 at the left column to 255 at the right one. The max guards a
            // one-pixel-wide picture against division by zero.
            return grey(int(std::int64_t(x) * 255 / std::max(width - 1, 1)));
        });
    } else if (style == QLatin1String("crosshatch") || style == QLatin1String("resolution")) {
        painter.fill([&](std::int32_t x, std::int32_t y) {
            return onGridLine(x, y, width, height) ? kWhite : kBlack;
        });
    } else if (style.startsWith(QLatin1String("solid_"))) {
        // Any other solid_ name, solid_black included, is black.
        const Colour colour = style == QLatin1String("solid_white")   ? kWhite
                              : style == QLatin1String("solid_red")   ? 0xFFFF0000
                              : style == QLatin1String("solid_green") ? 0xFF00FF00
                              : style == QLatin1String("solid_blue")  ? 0xFF0000FF
                                                                      : kBlack;
        painter.fill([&](std::int32_t, std::int32_t) { return colour; });
    } else {
        painter.fill([&](std::int32_t x, std::int32_t) { return barAt(kBars, x, width); });
    }
    return picture;
}

}  // namespace tavorin::sim

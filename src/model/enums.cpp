#include "model/enums.h"

namespace tavorin {

QString displayLabel(PlaceholderStyle style) {
    switch (style) {
        case PlaceholderStyle::colorBars: return QStringLiteral("Color Bars");
        case PlaceholderStyle::checker: return QStringLiteral("Checkerboard");
        case PlaceholderStyle::image: return QStringLiteral("Custom Image");
        case PlaceholderStyle::smpte: return QStringLiteral("SMPTE Bars");
        case PlaceholderStyle::gradient: return QStringLiteral("Grey Gradient");
        case PlaceholderStyle::crosshatch: return QStringLiteral("Crosshatch Grid");
        case PlaceholderStyle::solidWhite: return QStringLiteral("Solid White");
        case PlaceholderStyle::solidBlack: return QStringLiteral("Solid Black");
        case PlaceholderStyle::solidRed: return QStringLiteral("Solid Red");
        case PlaceholderStyle::solidGreen: return QStringLiteral("Solid Green");
        case PlaceholderStyle::solidBlue: return QStringLiteral("Solid Blue");
        case PlaceholderStyle::resolution: return QStringLiteral("Resolution ID");
        case PlaceholderStyle::wallTest: return QStringLiteral("Wall Test Card");
    }
    return {};
}

}  // namespace tavorin

#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace tavorin {

// The icon provider of the views: each symbol name the views use ("plus", "trash",
// "network", ...) is drawn here in one colour on a 24-unit grid, so icons look the same on
// every desktop. "LogoMark" is the application's logo.
namespace SymbolIcons {

// The symbol drawn `size` pixels square (logical) at the device pixel ratio given; a
// transparent pixmap for an unknown name.
QPixmap pixmap(const QString& symbol, const QColor& colour, int size, qreal devicePixelRatio = 1);

// The symbol at the usual icon sizes, for buttons and actions.
QIcon icon(const QString& symbol, const QColor& colour);

}  // namespace SymbolIcons
}  // namespace tavorin

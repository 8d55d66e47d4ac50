#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace tavorin {

// The symbols of the canvas editor and workspace ("grid", "align.horizontal.left", "eye", ...),
// drawn like the shared icon provider's; names it does not know are taken from there.
namespace CanvasEditorSymbols {

QPixmap pixmap(const QString& symbol, const QColor& colour, int size);
QIcon icon(const QString& symbol, const QColor& colour);

}  // namespace CanvasEditorSymbols
}  // namespace tavorin

#pragma once

#include <QColor>

class QApplication;

namespace tavorin {

// The application's one appearance: the Fusion style with a dark palette, and the colours the
// views paint with.
namespace DarkTheme {

void apply(QApplication& app);

QColor sidebarBackground();  // sRGB 0.08, 0.08, 0.10
QColor detailBackground();   // sRGB 0.10, 0.10, 0.12
QColor accent();
QColor green();
QColor red();
QColor yellow();
QColor orange();
QColor purple();
QColor cyan();
// White at the given opacity (0 … 1), the faint text and line colour of the dark views.
QColor white(double opacity);

}  // namespace DarkTheme
}  // namespace tavorin

#pragma once

#include <Qt>

class QScrollArea;
class QWidget;

namespace tavorin {

// A frameless scroll area around `content` that lets the background behind it show through,
// scrolling only along `orientation`.
QScrollArea* transparentScrollArea(QWidget* content, Qt::Orientation orientation);

}  // namespace tavorin

#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;

namespace tavorin {

// A label in the given pixel size, weight and text colour, as the dark views use them.
QLabel* styledLabel(const QString& text, int pixelSize, QFont::Weight weight, const QColor& colour);
// Gives `label` that look and returns it.
QLabel* styleLabel(QLabel* label, int pixelSize, QFont::Weight weight, const QColor& colour);

}  // namespace tavorin

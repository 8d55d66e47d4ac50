#include "views/styled_label.h"

#include <QLabel>

namespace tavorin {

QLabel* styledLabel(const QString& text, int pixelSize, QFont::Weight weight,
                    const QColor& colour) {
    return styleLabel(new QLabel(text), pixelSize, weight, colour);
}

QLabel* styleLabel(QLabel* label, int pixelSize, QFont::Weight weight, const QColor& colour) {
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

}  // namespace tavorin

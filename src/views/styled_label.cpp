#include "views/styled_label.h"

#include <QLabel>

namespace tavorin {

QLabel* styledLabel(const QString& text, int pixelSize, QFont::Weight weight,
                    const QColor& colour) {
    auto* label = new QLabel(text);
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

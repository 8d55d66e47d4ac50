#include "app/attribution_button.h"

#include "views/dark_theme.h"
#include "views/symbol_icons.h"

#include <QPainter>

namespace tavorin {

namespace {

constexpr int kIconSize = 12;

QFont sizedFont(const QFont& base, int pixels, bool bold) {
    QFont font = base;
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

}  // namespace

AttributionButton::AttributionButton(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("attributionButton"));
    setText(QStringLiteral("NDI\u00AE"));
    setAccessibleName(QStringLiteral("NDI\u00AE ") + trademarkLine());
    setToolTip(QStringLiteral("NDI\u00AE Licensing & Attribution"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString AttributionButton::trademarkLine() {
    return QStringLiteral("is a registered trademark of Vizrt NDI AB");
}

QSize AttributionButton::sizeHint() const {
    const int height = QFontMetrics(sizedFont(font(), 9, true)).height() +
                       QFontMetrics(sizedFont(font(), 8, false)).height() + 2;
    return {200, height};
}

void AttributionButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor faint = DarkTheme::white(isDown() ? 0.6 : 0.4);
    const QRect textArea = rect().adjusted(0, 0, -(kIconSize + 6), 0);
    const QFont title = sizedFont(font(), 9, true);
    const QFont line = sizedFont(font(), 8, false);
    const int titleHeight = QFontMetrics(title).height();
    painter.setPen(faint);
    painter.setFont(title);
    painter.drawText(QRect(textArea.left(), textArea.top(), textArea.width(), titleHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
    painter.setFont(line);
    painter.drawText(
        QRect(textArea.left(), textArea.top() + titleHeight + 2, textArea.width(),
              textArea.height() - titleHeight - 2),
        Qt::AlignLeft | Qt::AlignTop,
        QFontMetrics(line).elidedText(trademarkLine(), Qt::ElideRight, textArea.width()));
    painter.drawPixmap(
        rect().right() - kIconSize, rect().center().y() - kIconSize / 2,
        SymbolIcons::pixmap(QStringLiteral("info.circle"), faint, kIconSize, devicePixelRatioF()));
}

}  // namespace tavorin

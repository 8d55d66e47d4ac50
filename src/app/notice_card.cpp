#include "app/notice_card.h"

#include "views/dark_theme.h"
#include "views/styled_label.h"
#include "views/symbol_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tavorin {

NoticeCard::NoticeCard(const QString& symbol, const QColor& colour, const QString& title,
                       const QStringList& paragraphs, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("noticeCard"));
    auto* icon = new QLabel;
    icon->setPixmap(SymbolIcons::pixmap(symbol, colour, 18, devicePixelRatioF()));
    auto* titleLabel = styledLabel(title, 14, QFont::Bold, Qt::white);
    titleLabel->setObjectName(QStringLiteral("cardTitle"));
    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(icon);
    heading->addWidget(titleLabel);
    heading->addStretch();

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(8);
    stack->addLayout(heading);
    for (const QString& paragraph : paragraphs) {
        QLabel* text = styledLabel(paragraph, 12, QFont::Normal, DarkTheme::white(0.75));
        text->setObjectName(QStringLiteral("paragraph"));
        text->setWordWrap(true);
        stack->addWidget(text);
    }
}

void NoticeCard::addRow(QWidget* row) {
    layout()->addWidget(row);
}

void NoticeCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(DarkTheme::white(0.08), 1));
    painter.setBrush(DarkTheme::white(0.04));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

}  // namespace tavorin

#include "views/summary_card.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tavorin {

namespace {

QLabel* captionLabel(const QString& text, int pixelSize, const QString& objectName) {
    auto* label = new QLabel(text);
    label->setObjectName(objectName);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QLabel* countLabel(qint64 count) {
    auto* label = new QLabel(QString::number(count));
    label->setObjectName(QStringLiteral("count"));
    QFont font = label->font();
    font.setPixelSize(22);
    font.setBold(true);
    label->setFont(font);
    return label;
}

}  // namespace

SummaryCard::SummaryCard(const QString& title, qint64 count, std::optional<QString> subtitle,
                         QWidget* parent)
    : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(12, 12, 12, 12);
    stack->setSpacing(8);
    stack->addWidget(captionLabel(title, 12, QStringLiteral("title")));
    stack->addWidget(countLabel(count));
    if (subtitle) {
        stack->addWidget(captionLabel(*subtitle, 11, QStringLiteral("subtitle")));
    }
    stack->addStretch(1);  // titles and counts line up across a row, subtitle or not
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, 20));
    shadow->setBlurRadius(6);
    shadow->setOffset(0, 2);
    setGraphicsEffect(shadow);
}

void SummaryCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().window());
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
}

}  // namespace tavorin

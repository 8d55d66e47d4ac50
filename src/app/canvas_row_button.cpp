#include "app/canvas_row_button.h"

#include "views/dark_theme.h"

#include <QFontDatabase>
#include <QPainter>

#include <utility>

namespace tavorin {

namespace {

constexpr int kPaddingX = 8;
constexpr int kPaddingY = 6;
constexpr int kBarHeight = 32;
constexpr int kSpacing = 10;

QFont nameFont(const QFont& base) {
    QFont font = base;
    font.setPixelSize(13);
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont sizeFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(10);
    font.setWeight(QFont::Medium);
    return font;
}

QFont badgeFont(const QFont& base) {
    QFont font = base;
    font.setPixelSize(9);
    font.setBold(true);
    return font;
}

}  // namespace

CanvasRowButton::CanvasRowButton(const CanvasRow& row, bool selected, QWidget* parent)
    : QAbstractButton(parent), row_(row), selected_(selected) {
    setObjectName(QStringLiteral("canvasRow"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    showTexts();
}

void CanvasRowButton::showRow(const CanvasRow& row, bool selected) {
    if (row == row_ && selected == selected_) {
        return;
    }
    row_ = row;
    selected_ = selected;
    showTexts();
    update();
}

void CanvasRowButton::showTexts() {
    setAccessibleName(row_.name);
    setToolTip(row_.name + QStringLiteral(" \u2014 ") + row_.sizeText);
}

QString CanvasRowButton::liveBadgeText() const {
    return row_.liveCount >= 1 ? QString::number(row_.liveCount) : QString();
}

QString CanvasRowButton::errorBadgeText() const {
    return row_.errorCount >= 1 ? QString::number(row_.errorCount) : QString();
}

QSize CanvasRowButton::sizeHint() const {
    return {200, kBarHeight + 2 * kPaddingY};
}

void CanvasRowButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (selected_ || underMouse()) {
        QColor fill = selected_ ? DarkTheme::accent() : DarkTheme::white(0.04);
        if (selected_) {
            fill.setAlphaF(0.15f);
        }
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    const QRect content = rect().adjusted(kPaddingX, kPaddingY, -kPaddingX, -kPaddingY);
    painter.setBrush(selected_ ? DarkTheme::accent() : DarkTheme::white(0.08));
    painter.drawRoundedRect(
        QRectF(content.left(), content.center().y() - kBarHeight / 2.0, 4, kBarHeight), 3, 3);
    const int badgeWidth = paintBadge(painter, content);
    paintTexts(painter, content.adjusted(4 + kSpacing, 0, -badgeWidth, 0));
}

void CanvasRowButton::paintTexts(QPainter& painter, const QRect& area) const {
    const QFont name = nameFont(font());
    const QFont size = sizeFont();
    const int nameHeight = QFontMetrics(name).height();
    const int sizeHeight = QFontMetrics(size).height();
    const int top = area.center().y() - (nameHeight + 2 + sizeHeight) / 2;
    painter.setFont(name);
    painter.setPen(selected_ ? QColor(Qt::white) : DarkTheme::white(0.85));
    const QRect nameRect(area.left(), top, area.width(), nameHeight);
    painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(name).elidedText(row_.name, Qt::ElideRight, area.width()));
    painter.setFont(size);
    painter.setPen(DarkTheme::white(0.35));
    painter.drawText(QRect(area.left(), nameRect.bottom() + 3, area.width(), sizeHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, row_.sizeText);
}

// Draws the badges at the right of `area`, the error count (red) right of the live count
// (green); returns the width they take.
int CanvasRowButton::paintBadge(QPainter& painter, const QRect& area) const {
    const QFont font = badgeFont(this->font());
    int right = area.right();
    for (const auto& [text, colour] : {std::pair{errorBadgeText(), DarkTheme::red()},
                                       std::pair{liveBadgeText(), DarkTheme::green()}}) {
        if (text.isEmpty()) {
            continue;
        }
        const int textWidth = QFontMetrics(font).horizontalAdvance(text);
        painter.setFont(font);
        painter.setPen(DarkTheme::white(0.5));
        painter.drawText(QRect(right - textWidth, area.top(), textWidth + 1, area.height()),
                         Qt::AlignRight | Qt::AlignVCenter, text);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(QPointF(right - textWidth - 6.5, area.center().y() + 0.5), 2.5, 2.5);
        right -= textWidth + 9 + 6;
    }
    return right == area.right() ? 0 : area.right() - right + kSpacing - 6;
}

}  // namespace tavorin

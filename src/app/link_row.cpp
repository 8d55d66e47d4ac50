#include "app/link_row.h"

#include "views/dark_theme.h"
#include "views/symbol_icons.h"

#include <QDesktopServices>
#include <QPainter>

namespace tavorin {

namespace {

constexpr int kPadding = 12;

QFont sized(const QFont& base, int pixels, QFont::Weight weight) {
    QFont font = base;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

}  // namespace

LinkRow::LinkRow(NDILink link, QWidget* parent) : QAbstractButton(parent), link_(std::move(link)) {
    setObjectName(QStringLiteral("linkRow"));
    setText(link_.title);
    setAccessibleName(link_.title);
    setToolTip(link_.url.toString());
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this,
            [this] { QDesktopServices::openUrl(link_.url); });
}

QSize LinkRow::sizeHint() const {
    return {300, 2 * kPadding + QFontMetrics(sized(font(), 12, QFont::DemiBold)).height() +
                     QFontMetrics(sized(font(), 11, QFont::Normal)).height() + 2};
}

void LinkRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor background = DarkTheme::cyan();
    background.setAlphaF(isDown() ? 0.16f : 0.08f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawRoundedRect(QRectF(rect()), 8, 8);

    const QRect content = rect().adjusted(kPadding, kPadding, -kPadding, -kPadding);
    const QFont title = sized(font(), 12, QFont::DemiBold);
    const QFont address = sized(font(), 11, QFont::Normal);
    const QFont open = sized(font(), 11, QFont::DemiBold);
    const int titleHeight = QFontMetrics(title).height();
    painter.setFont(title);
    painter.setPen(Qt::white);
    painter.drawText(QRect(content.left(), content.top(), content.width(), titleHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, link_.title);
    painter.setFont(address);
    painter.setPen(DarkTheme::white(0.45));
    painter.drawText(QRect(content.left(), content.top() + titleHeight + 2, content.width(),
                           content.height() - titleHeight - 2),
                     Qt::AlignLeft | Qt::AlignTop, link_.displayForm());

    const int arrow = 12;
    const QString openText = QStringLiteral("Open");
    const int openWidth = QFontMetrics(open).horizontalAdvance(openText);
    painter.drawPixmap(content.right() - arrow, content.center().y() - arrow / 2,
                       SymbolIcons::pixmap(QStringLiteral("arrow.up.right"), DarkTheme::cyan(),
                                           arrow, devicePixelRatioF()));
    painter.setFont(open);
    painter.setPen(DarkTheme::cyan());
    painter.drawText(QRect(content.right() - arrow - 4 - openWidth, content.top(), openWidth + 1,
                           content.height()),
                     Qt::AlignRight | Qt::AlignVCenter, openText);
}

}  // namespace tavorin

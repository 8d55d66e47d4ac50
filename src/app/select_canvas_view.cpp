#include "app/select_canvas_view.h"

#include "views/dark_theme.h"
#include "views/styled_label.h"
#include "views/symbol_icons.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavorin {

namespace {

constexpr int kCircle = 80;
constexpr int kSymbol = 32;

QPixmap symbolInCircle(qreal devicePixelRatio) {
    QPixmap picture(qRound(kCircle * devicePixelRatio), qRound(kCircle * devicePixelRatio));
    picture.setDevicePixelRatio(devicePixelRatio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor circle = DarkTheme::accent();
    circle.setAlphaF(0.08f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(circle);
    painter.drawEllipse(QRectF(0, 0, kCircle, kCircle));
    QColor symbol = DarkTheme::accent();
    symbol.setAlphaF(0.6f);
    const int offset = (kCircle - kSymbol) / 2;
    painter.drawPixmap(offset, offset,
                       SymbolIcons::pixmap(QStringLiteral("rectangle.on.rectangle.angled"), symbol,
                                           kSymbol, devicePixelRatio));
    return picture;
}

}  // namespace

SelectCanvasView::SelectCanvasView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("selectCanvasView"));
    auto* picture = new QLabel;
    picture->setPixmap(symbolInCircle(devicePixelRatioF()));
    picture->setAlignment(Qt::AlignCenter);
    auto* title =
        styledLabel(QStringLiteral("Select a Canvas"), 20, QFont::DemiBold, DarkTheme::white(0.8));
    title->setObjectName(QStringLiteral("title"));
    auto* message = styledLabel(
        QStringLiteral("Choose a canvas from the sidebar, or create one to get started."), 13,
        QFont::Normal, DarkTheme::white(0.35));
    message->setObjectName(QStringLiteral("message"));
    for (QLabel* label : {title, message}) {
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
    }
    auto* create = new QPushButton(SymbolIcons::icon(QStringLiteral("plus"), Qt::white),
                                   QStringLiteral("Create Canvas"));
    create->setObjectName(QStringLiteral("emptyStateCreateButton"));
    connect(create, &QPushButton::clicked, this, &SelectCanvasView::createRequested);

    auto* stack = new QVBoxLayout(this);
    stack->setSpacing(20);
    stack->addStretch();
    stack->addWidget(picture);
    stack->addWidget(title);
    stack->addWidget(message);
    stack->addWidget(create, 0, Qt::AlignHCenter);
    stack->addStretch();
}

}  // namespace tavorin

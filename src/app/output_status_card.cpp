#include "app/output_status_card.h"

#include "views/dark_theme.h"
#include "views/elided_label.h"
#include "views/styled_label.h"
#include "views/symbol_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavorin {

namespace {

void styleSwitch(QPushButton& button, const QString& text) {
    const QColor colour = text == QStringLiteral("STOP") ? DarkTheme::red() : DarkTheme::green();
    QColor background = colour;
    background.setAlphaF(0.15f);
    button.setText(text);
    button.setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none;"
                                        " border-radius: 4px; padding: 2px 8px;"
                                        " font-size: 9px; font-weight: bold; }")
                             .arg(colour.name(), background.name(QColor::HexArgb)));
}

}  // namespace

QColor stateColour(OutputEngineState state) {
    switch (state) {
        case OutputEngineState::running:
            return DarkTheme::green();
        case OutputEngineState::error:
            return DarkTheme::red();
        case OutputEngineState::starting:
            return DarkTheme::yellow();
        case OutputEngineState::stopped:
            return Qt::white;
    }
    return Qt::white;
}

OutputStatusCard::OutputStatusCard(const LiveOutputCard& card, QWidget* parent)
    : QFrame(parent),
      symbol_(new QLabel),
      dot_(new QLabel),
      title_(styleLabel(new ElidedLabel, 11, QFont::Medium, Qt::white)),
      status_(styleLabel(new ElidedLabel, 10, QFont::Normal, DarkTheme::white(0.55))),
      switch_(new QPushButton) {
    setObjectName(QStringLiteral("outputCard"));
    title_->setObjectName(QStringLiteral("outputTitle"));
    status_->setObjectName(QStringLiteral("outputStatus"));
    // Long texts are cut short within these widths; the row of cards scrolls when they do
    // not all fit.
    title_->setMinimumWidth(140);
    title_->setMaximumWidth(260);
    status_->setMinimumWidth(140);
    status_->setMaximumWidth(260);
    switch_->setObjectName(QStringLiteral("liveSwitch"));
    switch_->setCursor(Qt::PointingHandCursor);
    symbol_->setFixedSize(16, 16);
    dot_->setFixedSize(7, 7);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(title_);
    texts->addWidget(status_);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    row->addWidget(symbol_);
    row->addWidget(dot_);
    row->addLayout(texts);
    row->addSpacing(6);
    row->addWidget(switch_);
    connect(switch_, &QPushButton::clicked, this, [this] { emit switchPressed(card_.id); });
    setCard(card);
}

void OutputStatusCard::setCard(const LiveOutputCard& card) {
    card_ = card;
    const qreal ratio = devicePixelRatioF();
    symbol_->setPixmap(SymbolIcons::pixmap(card.symbol, DarkTheme::white(0.7), 16, ratio));
    dot_->setPixmap(
        SymbolIcons::pixmap(QStringLiteral("circle.fill"), stateColour(card.state), 7, ratio));
    title_->setText(card.title);
    status_->setText(card.statusLabel);
    styleSwitch(*switch_, card.switchText);
}

void OutputStatusCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(DarkTheme::white(0.06));
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
}

}  // namespace tavorin

#include "app/output_status_bar.h"

#include "app/output_live_switch.h"
#include "app/output_status_card.h"
#include "store/project_store.h"
#include "views/dark_theme.h"
#include "views/styled_label.h"
#include "views/symbol_icons.h"
#include "views/transparent_scroll_area.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavorin {

namespace {

QLabel* summaryLabel(const QString& objectName, const QColor& colour) {
    QLabel* label = styledLabel({}, 11, QFont::DemiBold, colour);
    label->setObjectName(objectName);
    return label;
}

// A summary such as "2 live" after a small dot of its colour.
QString dotted(const QString& text) {
    return QStringLiteral("\u25CF ") + text;
}

QPushButton* masterButton(const QString& text, const QString& symbol, const QColor& colour,
                          const QString& objectName) {
    auto* button = new QPushButton(SymbolIcons::icon(symbol, colour), text);
    button->setObjectName(objectName);
    button->setCursor(Qt::PointingHandCursor);
    QColor background = colour;
    background.setAlphaF(0.14f);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none;"
                                         " border-radius: 6px; padding: 4px 10px;"
                                         " font-size: 11px; font-weight: 600; }")
                              .arg(colour.name(), background.name(QColor::HexArgb)));
    return button;
}

}  // namespace

OutputStatusBar::OutputStatusBar(ProjectStore& store, QWidget* parent)
    : QWidget(parent), store_(store) {
    setObjectName(QStringLiteral("outputStatusBar"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(14, 8, 14, 10);
    stack->setSpacing(8);
    stack->addWidget(makeHeader());
    stack->addWidget(makeCardRow());
    connect(&store_, &ProjectStore::projectChanged, this, &OutputStatusBar::refresh);
    refresh();
}

QWidget* OutputStatusBar::makeHeader() {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    toggle_ = new QToolButton;
    toggle_->setObjectName(QStringLiteral("outputsToggle"));
    toggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle_->setAutoRaise(true);
    toggle_->setCursor(Qt::PointingHandCursor);
    connect(toggle_, &QToolButton::clicked, this, [this] { setExpanded(!expanded_); });
    running_ = summaryLabel(QStringLiteral("runningSummary"), DarkTheme::green());
    errors_ = summaryLabel(QStringLiteral("errorSummary"), DarkTheme::red());
    auto* allLive = masterButton(QStringLiteral("All Live"), QStringLiteral("play.fill"),
                                 DarkTheme::green(), QStringLiteral("allLiveButton"));
    auto* stopAll = masterButton(QStringLiteral("Stop All"), QStringLiteral("stop.fill"),
                                 DarkTheme::red(), QStringLiteral("stopAllButton"));
    connect(allLive, &QPushButton::clicked, this, [this] { OutputLiveSwitch::allLive(store_); });
    connect(stopAll, &QPushButton::clicked, this, [this] { OutputLiveSwitch::stopAll(store_); });
    row->addWidget(toggle_);
    row->addWidget(running_);
    row->addWidget(errors_);
    row->addStretch();
    row->addWidget(allLive);
    row->addWidget(stopAll);
    return header;
}

QWidget* OutputStatusBar::makeCardRow() {
    auto* row = new QWidget;
    cardLayout_ = new QHBoxLayout(row);
    cardLayout_->setContentsMargins(0, 0, 0, 0);
    cardLayout_->setSpacing(8);
    cardLayout_->addStretch();
    cardScroll_ = transparentScrollArea(row, Qt::Horizontal);
    cardScroll_->setObjectName(QStringLiteral("outputCards"));
    return cardScroll_;
}

void OutputStatusBar::setStatuses(const OutputStatusTable& statuses) {
    statuses_ = statuses;
    refresh();
}

void OutputStatusBar::setExpanded(bool expanded) {
    expanded_ = expanded;
    updateHeader();
}

void OutputStatusBar::refresh() {
    OutputStatusBarModel next = OutputStatusBarModel::make(store_.project().outputs, statuses_);
    const auto ids = [](const OutputStatusBarModel& model) {
        QList<QUuid> list;
        for (const LiveOutputCard& card : model.cards) {
            list.append(card.id);
        }
        return list;
    };
    const bool sameOutputs = ids(next) == ids(model_);
    model_ = std::move(next);
    if (sameOutputs) {
        for (qsizetype i = 0; i < cards_.size(); ++i) {
            cards_[i]->setCard(model_.cards[i]);
        }
    } else {
        rebuildCards();
    }
    updateHeader();
    setVisible(model_.isVisible());
}

void OutputStatusBar::rebuildCards() {
    // The cards go later: this may run inside the press of one of their switches.
    for (OutputStatusCard* card : std::as_const(cards_)) {
        cardLayout_->removeWidget(card);
        card->hide();
        card->deleteLater();
    }
    cards_.clear();
    for (const LiveOutputCard& entry : model_.cards) {
        auto* card = new OutputStatusCard(entry);
        connect(card, &OutputStatusCard::switchPressed, this, [this](const QUuid& id) {
            const QList<Output>& outputs = store_.project().outputs;
            const auto output = std::find_if(outputs.cbegin(), outputs.cend(),
                                             [&id](const Output& o) { return o.id == id; });
            if (output != outputs.cend()) {
                OutputLiveSwitch::toggleLive(store_, *output);
            }
        });
        cardLayout_->insertWidget(cardLayout_->count() - 1, card);
        cards_.append(card);
    }
    // Room for the cards and, when they do not all fit, the scroll bar below them.
    cardScroll_->setFixedHeight(
        cards_.isEmpty() ? 0
                         : cards_.first()->sizeHint().height() +
                               cardScroll_->horizontalScrollBar()->sizeHint().height() + 4);
}

void OutputStatusBar::updateHeader() {
    toggle_->setText(QStringLiteral("Outputs  %1").arg(model_.cards.size()));
    toggle_->setIcon(SymbolIcons::icon(
        expanded_ ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
        DarkTheme::white(0.7)));
    running_->setText(dotted(model_.runningText()));
    running_->setVisible(model_.runningCount >= 1);
    errors_->setText(dotted(model_.errorText()));
    errors_->setVisible(model_.errorCount >= 1);
    cardScroll_->setVisible(expanded_ && !cards_.isEmpty());
}

void OutputStatusBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), DarkTheme::white(0.03));
    painter.fillRect(QRect(0, 0, width(), 1), DarkTheme::white(0.08));
}

}  // namespace tavorin

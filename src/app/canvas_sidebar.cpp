#include "app/canvas_sidebar.h"

#include "app/attribution_button.h"
#include "app/canvas_row_button.h"
#include "app/command_broadcaster.h"
#include "app/tavorin_commands.h"
#include "views/dark_theme.h"
#include "views/symbol_icons.h"
#include "views/transparent_scroll_area.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace tavorin {

namespace {

QWidget* divider() {
    auto* line = new QWidget;
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, DarkTheme::white(0.06));
    line->setPalette(palette);
    return line;
}

}  // namespace

CanvasSidebar::CanvasSidebar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("sidebar"));
    setMinimumWidth(220);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, DarkTheme::sidebarBackground());
    setPalette(palette);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(makeHeader());
    stack->addWidget(makeList(), 1);
    stack->addWidget(divider());
    stack->addWidget(makeFooter());
    stack->addWidget(divider());
    stack->addWidget(makeAttribution());
}

QWidget* CanvasSidebar::makeHeader() {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(8);
    auto* logo = new QLabel;
    logo->setObjectName(QStringLiteral("logoMark"));
    logo->setPixmap(
        SymbolIcons::pixmap(QStringLiteral("LogoMark"), Qt::white, 26, devicePixelRatioF()));
    auto* name = new QLabel(QStringLiteral("Tavorin"));
    QFont font = name->font();
    font.setPixelSize(14);
    font.setBold(true);
    name->setFont(font);
    row->addWidget(logo);
    row->addWidget(name);
    row->addStretch();
    return header;
}

QWidget* CanvasSidebar::makeList() {
    auto* rows = new QWidget;
    rowsLayout_ = new QVBoxLayout(rows);
    rowsLayout_->setContentsMargins(8, 4, 8, 4);
    rowsLayout_->setSpacing(2);
    rowsLayout_->addStretch();
    QScrollArea* scroll = transparentScrollArea(rows, Qt::Vertical);
    scroll->setObjectName(QStringLiteral("canvasList"));
    return scroll;
}

QWidget* CanvasSidebar::makeFooter() {
    auto* footer = new QWidget;
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(10, 10, 10, 10);
    auto* create = new QPushButton(SymbolIcons::icon(QStringLiteral("plus"), Qt::white),
                                   QStringLiteral("Canvas"));
    create->setObjectName(QStringLiteral("createCanvasButton"));
    create->setToolTip(QStringLiteral("Create a canvas"));
    deleteButton_ = new QPushButton(SymbolIcons::icon(QStringLiteral("trash"), Qt::white), {});
    deleteButton_->setObjectName(QStringLiteral("deleteCanvasButton"));
    deleteButton_->setToolTip(QStringLiteral("Delete the selected canvas"));
    deleteButton_->setAccessibleName(QStringLiteral("Delete Canvas"));
    deleteButton_->setEnabled(false);
    connect(create, &QPushButton::clicked, this, &CanvasSidebar::createRequested);
    connect(deleteButton_, &QPushButton::clicked, this, &CanvasSidebar::deleteRequested);
    row->addWidget(create);
    row->addStretch();
    row->addWidget(deleteButton_);
    return footer;
}

QWidget* CanvasSidebar::makeAttribution() {
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(12, 8, 12, 10);
    auto* button = new AttributionButton;
    connect(button, &AttributionButton::clicked, this,
            [] { CommandBroadcaster::instance().post(TavorinCommands::showNDILicensing); });
    row->addWidget(button);
    return holder;
}

void CanvasSidebar::setRows(const QList<CanvasRow>& rows, const std::optional<QUuid>& selectedId) {
    deleteButton_->setEnabled(selectedId.has_value());
    const bool sameCanvases =
        rows.size() == rowButtons_.size() &&
        std::equal(rows.cbegin(), rows.cend(), rowButtons_.cbegin(),
                   [](const CanvasRow& row, const CanvasRowButton* button) { return button->row().id == row.id; });
    if (sameCanvases) {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            rowButtons_[i]->showRow(rows[i], selectedId == rows[i].id);
        }
        return;
    }
    // The rows go later: this may run inside the press of one of them.
    for (CanvasRowButton* button : std::as_const(rowButtons_)) {
        rowsLayout_->removeWidget(button);
        button->hide();
        button->deleteLater();
    }
    rowButtons_.clear();
    for (const CanvasRow& row : rows) {
        auto* button = new CanvasRowButton(row, selectedId == row.id);
        const QUuid id = row.id;
        connect(button, &CanvasRowButton::clicked, this, [this, id] { emit canvasPicked(id); });
        rowsLayout_->insertWidget(rowsLayout_->count() - 1, button);
        rowButtons_.append(button);
    }
}

}  // namespace tavorin

#include "app/content_view.h"

#include "app/canvas_sidebar.h"
#include "app/output_status_bar.h"
#include "app/select_canvas_view.h"
#include "store/project_store.h"
#include "views/dark_theme.h"

#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tavorin {

ContentView::ContentView(ProjectStore& store, FrameSource frames, DetectedSources detected,
                         QWidget* parent)
    : QWidget(parent), store_(store), sidebar_(new CanvasSidebar) {
    setObjectName(QStringLiteral("contentView"));
    setMinimumSize(1280, 800);
    workspace_ = new CanvasWorkspaceView(store_, std::move(frames), std::move(detected));
    auto* split = new QSplitter(Qt::Horizontal);
    split->setChildrenCollapsible(false);
    split->setHandleWidth(1);
    split->addWidget(sidebar_);
    split->addWidget(makeDetailColumn());
    split->setStretchFactor(1, 1);
    split->setSizes({240, 1200});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);

    connect(sidebar_, &CanvasSidebar::canvasPicked, this, &ContentView::selectCanvas);
    connect(sidebar_, &CanvasSidebar::createRequested, this, &ContentView::createCanvas);
    connect(sidebar_, &CanvasSidebar::deleteRequested, this, &ContentView::deleteSelectedCanvas);
    connect(emptyState_, &SelectCanvasView::createRequested, this, &ContentView::createCanvas);
    connect(&store_, &ProjectStore::projectChanged, this, &ContentView::projectChanged);

    selection_.selectFirstIfNone(store_.project().canvases);
    showSelection();
}

QWidget* ContentView::makeDetailColumn() {
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("detailColumn"));
    column->setAutoFillBackground(true);
    QPalette palette = column->palette();
    palette.setColor(QPalette::Window, DarkTheme::detailBackground());
    column->setPalette(palette);
    emptyState_ = new SelectCanvasView;
    detail_ = new QStackedWidget;
    detail_->addWidget(workspace_);
    detail_->addWidget(emptyState_);
    statusBar_ = new OutputStatusBar(store_);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(detail_, 1);
    stack->addWidget(statusBar_);
    return column;
}

void ContentView::selectCanvas(const QUuid& id) {
    selection_.select(id);
    showSelection();
}

void ContentView::setOutputStatuses(const OutputStatusTable& statuses) {
    statuses_ = statuses;
    statusBar_->setStatuses(statuses);
    workspace_->setStatuses(statuses);
    showSidebarRows();
}

void ContentView::refreshPreview() {
    workspace_->refreshPreviews();
}

void ContentView::createCanvas() {
    selectCanvas(store_.addCanvas());
}

void ContentView::deleteSelectedCanvas() {
    if (const auto id = selection_.selectedId()) {
        store_.removeCanvas(*id);
    }
}

// The rows show canvases and the outputs routed to them; nothing else concerns this view.
void ContentView::projectChanged(const ProjectChange& change) {
    if (change.canvases.isEmpty() && change.routes.isEmpty() && change.outputs.isEmpty()) {
        return;
    }
    selection_.canvasesChanged(store_.project().canvases);
    showSelection();
}

void ContentView::showSelection() {
    const std::optional<QUuid>& selected = selection_.selectedId();
    showSidebarRows();
    if (selected) {
        workspace_->showCanvas(*selected);
        detail_->setCurrentWidget(workspace_);
    } else {
        detail_->setCurrentWidget(emptyState_);
    }
}

// The rows are told only when what they show changed: statuses come several times a second
// while outputs are live.
void ContentView::showSidebarRows() {
    QList<CanvasRow> rows = CanvasRow::rowsFor(store_.project(), statuses_);
    const std::optional<QUuid>& selected = selection_.selectedId();
    if (shownRows_ && *shownRows_ == std::make_pair(rows, selected)) {
        return;
    }
    sidebar_->setRows(rows, selected);
    shownRows_ = std::make_pair(std::move(rows), selected);
}

}  // namespace tavorin

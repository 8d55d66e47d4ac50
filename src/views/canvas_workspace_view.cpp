#include "views/canvas_workspace_view.h"

#include "store/project_store.h"
#include "store/record_lookup.h"
#include "views/canvas_editor_area.h"
#include "views/canvas_editor_view.h"
#include "views/canvas_workspace_diagnostics.h"
#include "views/canvas_workspace_grip.h"
#include "views/canvas_workspace_outputs.h"
#include "views/canvas_workspace_sources.h"
#include "views/canvas_workspace_style.h"
#include "views/dark_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tavorin {

namespace Style = CanvasWorkspaceStyle;
namespace Model = CanvasWorkspaceModel;

namespace {

// Cards follow the project at most this often while the editor writes on every pointer move.
constexpr int kCardRefreshMs = 40;

}  // namespace

CanvasWorkspaceView::CanvasWorkspaceView(ProjectStore& store, Frames frames, Detected detected, QWidget* parent)
    : QScrollArea(parent), store_(store) {
    setObjectName(QStringLiteral("canvasWorkspace"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("workspacePage"));
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, DarkTheme::detailBackground());
    page->setPalette(palette);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    header_ = makeHeader();
    column->addWidget(header_);
    column->addWidget(makeEditorCard());
    diagnostics_ = new CanvasWorkspaceDiagnostics;
    column->addWidget(diagnostics_);
    editor_->area().setDetectedSources(detected);
    sources_ = new CanvasWorkspaceSources(store_, frames, std::move(detected));
    outputs_ = new CanvasWorkspaceOutputs(store_, std::move(frames));
    auto* cards = new QHBoxLayout;
    cards->setSpacing(16);
    cards->addWidget(sources_, 1, Qt::AlignTop);
    cards->addWidget(outputs_, 1, Qt::AlignTop);
    column->addLayout(cards);
    column->addStretch(1);
    setWidget(page);

    connect(&store_, &ProjectStore::projectChanged, this, &CanvasWorkspaceView::projectChanged);
    connect(&store_, &ProjectStore::validationIssuesChanged, this, &CanvasWorkspaceView::refreshDiagnostics);
    connect(&editor_->area(), &CanvasEditorArea::selectionChanged, this, &CanvasWorkspaceView::followEditorSelection);
    connect(&editor_->area(), &CanvasEditorArea::gestureEnded, this, [this] {
        if (cardsBehind_) {
            refreshCards();
        }
    });
    connect(sources_, &CanvasWorkspaceSources::selectionRequested, this, &CanvasWorkspaceView::setSelectedMappingId);
}

QWidget* CanvasWorkspaceView::makeHeader() {
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("canvasHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    nameField_ = new QLineEdit;
    nameField_->setObjectName(QStringLiteral("canvasNameField"));
    nameField_->setPlaceholderText(QStringLiteral("Canvas Name"));
    QFont big = nameField_->font();
    big.setPointSizeF(16);
    big.setBold(true);
    nameField_->setFont(big);
    nameField_->setFrame(false);
    nameField_->setStyleSheet(QStringLiteral("background: transparent;"));
    widthField_ = Style::integerField(QStringLiteral("canvasWidthField"), 64);
    heightField_ = Style::integerField(QStringLiteral("canvasHeightField"), 64);
    row->addWidget(nameField_, 1);
    row->addWidget(Style::text(QStringLiteral("W"), DarkTheme::white(0.4), 9.5));
    row->addWidget(widthField_);
    row->addWidget(Style::text(QStringLiteral("H"), DarkTheme::white(0.4), 9.5));
    row->addWidget(heightField_);
    row->addWidget(Style::text(QStringLiteral("px"), DarkTheme::white(0.4), 9.5));
    for (QLineEdit* field : {nameField_, widthField_, heightField_}) {
        connect(field, &QLineEdit::editingFinished, this, [this, field] { commitCanvasField(field); });
    }
    return header;
}

CanvasWorkspaceView::~CanvasWorkspaceView() {
    for (QLineEdit* field : {nameField_, widthField_, heightField_}) {
        if (field != nullptr) {
            field->disconnect(this);
        }
    }
}

QWidget* CanvasWorkspaceView::makeEditorCard() {
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    editorCard_ = new QFrame;
    editorCard_->setObjectName(QStringLiteral("editorCard"));
    editorCard_->setStyleSheet(QStringLiteral("QFrame#editorCard { background: black; border-radius: 12px; }"));
    auto* inside = new QVBoxLayout(editorCard_);
    inside->setContentsMargins(0, 0, 0, 0);
    editor_ = new CanvasEditorView(store_);
    inside->addWidget(editor_);
    column->addWidget(editorCard_);
    auto* grip = new CanvasWorkspaceGrip;
    connect(grip, &CanvasWorkspaceGrip::dragStarted, this, [this] { gripStartHeight_ = editorHeight_; });
    connect(grip, &CanvasWorkspaceGrip::dragged, this,
            [this](double distance) { setEditorHeight(Model::editorHeight(gripStartHeight_, distance)); });
    column->addWidget(grip);
    setEditorHeight(editorHeight_);
    return holder;
}

void CanvasWorkspaceView::setEditorHeight(double height) {
    editorHeight_ = height;
    editorCard_->setFixedHeight(static_cast<int>(std::lround(height)));
}

void CanvasWorkspaceView::showCanvas(const QUuid& canvasId) {
    if (canvasId == canvasId_) {
        return;
    }
    selectedId_ = {};
    canvasId_ = canvasId;
    editor_->area().setCanvasId(canvasId);
    refreshHeader();
    refreshCards();
    refreshDiagnostics();
}

void CanvasWorkspaceView::setStatuses(const OutputStatusById& statuses) {
    if (statuses == statuses_) {
        return;
    }
    statuses_ = statuses;
    outputs_->showStatuses(statuses_);
    refreshDiagnostics();
}

void CanvasWorkspaceView::setSelectedMappingId(const QUuid& id) {
    editor_->area().setSelectedMappingId(id);
}

void CanvasWorkspaceView::followEditorSelection() {
    selectedId_ = editor_->area().selectedMappingId();
    sources_->display(canvasId_, editor_->area().selectedMappingIds());
}

void CanvasWorkspaceView::projectChanged(const ProjectChange& change) {
    if (change.canvases.touches(canvasId_)) {
        refreshHeader();
    }
    if (!concernsCards(change)) {
        return;
    }
    const bool onlyMappingsEdited = change.canvases.isEmpty() && change.sources.isEmpty() &&
                                    change.outputs.isEmpty() && change.routes.isEmpty() &&
                                    change.splits.isEmpty() && change.mappings.added.isEmpty() &&
                                    change.mappings.removed.isEmpty() && !change.mappings.reordered;
    if (onlyMappingsEdited && sources_->showEditedMappings(change.mappings.changed)) {
        return;
    }
    // A resize writes the project on every pointer move: the cards follow at most every
    // few frames then, and once more when the drag ends.
    cardsBehind_ = editor_->area().isDragging() && sinceCardRefresh_.isValid() &&
                   sinceCardRefresh_.elapsed() < kCardRefreshMs;
    if (!cardsBehind_) {
        refreshCards();
    }
}

// Everything but the details of the project and mappings of other canvases.
bool CanvasWorkspaceView::concernsCards(const ProjectChange& change) const {
    const RecordChanges& mappings = change.mappings;
    if (!change.canvases.isEmpty() || !change.sources.isEmpty() || !change.outputs.isEmpty() ||
        !change.routes.isEmpty() || !change.splits.isEmpty() || !mappings.added.isEmpty() ||
        !mappings.removed.isEmpty() || mappings.reordered) {
        return true;
    }
    const Project& project = store_.project();
    return std::any_of(mappings.changed.cbegin(), mappings.changed.cend(), [&](const QUuid& id) {
        const Mapping* mapping = findById(project.mappings, id);
        return (mapping != nullptr && mapping->canvasId == canvasId_) || sources_->showsMapping(id);
    });
}

void CanvasWorkspaceView::refreshHeader() {
    const Canvas* canvas = findById(store_.project().canvases, canvasId_);
    header_->setVisible(canvas != nullptr);
    if (canvas == nullptr) {
        return;
    }
    const auto show = [](QLineEdit* field, const QString& text) {
        if (!field->hasFocus() && field->text() != text) {
            field->setText(text);
        }
    };
    show(nameField_, canvas->name);
    show(widthField_, QString::number(canvas->pixelWidth));
    show(heightField_, QString::number(canvas->pixelHeight));
}

void CanvasWorkspaceView::commitCanvasField(QLineEdit* field) {
    const auto binding = store_.bindingForCanvas(canvasId_);
    if (!binding) {
        return;
    }
    Canvas canvas = binding->get();
    bool ok = true;
    if (field == nameField_) {
        canvas.name = field->text();
    } else if (field == widthField_) {
        canvas.pixelWidth = field->text().toLongLong(&ok);
    } else {
        canvas.pixelHeight = field->text().toLongLong(&ok);
    }
    if (ok && !(canvas == binding->get())) {
        binding->set(canvas);
    }
}

void CanvasWorkspaceView::refreshCards() {
    cardsBehind_ = false;
    sinceCardRefresh_.start();
    sources_->display(canvasId_, editor_->area().selectedMappingIds());
    outputs_->display(canvasId_, statuses_);
}

void CanvasWorkspaceView::refreshPreviews() {
    sources_->showNewFrames();
    outputs_->showNewFrames();
}

void CanvasWorkspaceView::refreshDiagnostics() {
    diagnostics_->display(store_.project(), store_.validationIssues(), canvasId_, statuses_);
}

}  // namespace tavorin

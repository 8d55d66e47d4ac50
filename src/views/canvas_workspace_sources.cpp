/*
 * Builds the Sources card: a header with the mapping count and an add-source menu, one clickable
 * row for each mapping of the displayed canvas, an optional live preview of one source, and the
 * X/Y/W/H fields for the selected mappings. display stores the canvas and selection and rebuilds
 * content_ from the store's project. The eye and close buttons change previewingSourceId_ and
 * rebuild, while row clicks emit selectionRequested and menu choices or remove call ProjectStore.
 * Rows carry "mappingId" and "sourceId" properties and a "mappingPlace" label that rowOf and
 * showEditedMappings find by name, so those names must match mappingRow.
 */
#include "views/canvas_workspace_sources.h"

#include "store/project_store.h"
#include "store/record_lookup.h"
#include "views/canvas_editor_palette.h"
#include "views/canvas_mapping_fields.h"
#include "views/canvas_editor_symbols.h"
#include "views/canvas_workspace_model.h"
#include "views/canvas_workspace_style.h"
#include "views/dark_theme.h"
#include "views/live_preview.h"

#include <QHBoxLayout>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavorin {

namespace Style = CanvasWorkspaceStyle;
namespace Model = CanvasWorkspaceModel;

namespace {

// A row that reports a click anywhere on it.
class ClickableRow : public QFrame {
public:
    explicit ClickableRow(std::function<void()> clicked) : clicked_(std::move(clicked)) {}

protected:
    // Only a left-button press runs the callback; presses with other buttons do nothing.
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            clicked_();
        }
    }

private:
    std::function<void()> clicked_;
};

// Formats size first, then origin: w=1920, h=1080, x=0, y=0 gives "1920×1080 at 0,0". Both
// mappingRow and showEditedMappings use it, so a row's text matches whether it was built fresh or
// updated in place.
QString rectText(const PixelRect& r) {
    return QStringLiteral("%1\u00d7%2 at %3,%4").arg(r.w).arg(r.h).arg(r.x).arg(r.y);
}

}  // namespace

CanvasWorkspaceSources::CanvasWorkspaceSources(ProjectStore& store, Frames frames, Detected detected,
                                               QWidget* parent)
    : QFrame(parent), store_(store), frames_(std::move(frames)), detected_(std::move(detected)) {
    // column_ holds content_, which every rebuild clears, and then a stretch. The mapping fields
    // are inserted later between the two, so clearing content_ leaves them alone.
    Style::makeCard(this, QStringLiteral("sourcesCard"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(14, 12, 14, 12);
    column_->setSpacing(6);
    content_ = new QVBoxLayout;
    content_->setContentsMargins(0, 0, 0, 0);
    content_->setSpacing(6);
    column_->addLayout(content_);
    column_->addStretch(1);
}

void CanvasWorkspaceSources::display(const QUuid& canvasId, const QList<QUuid>& selection) {
    // The whole list is rebuilt even when the canvas is unchanged. previewingSourceId_ is not
    // reset here, so a preview stays open across calls.
    canvasId_ = canvasId;
    selection_ = selection;
    rebuild();
}

bool CanvasWorkspaceSources::showsMapping(const QUuid& mappingId) const {
    // Only rows from the latest rebuild count, because cleared rows are unparented at once and
    // rowOf no longer finds them.
    return rowOf(mappingId) != nullptr;
}

// A moved mapping changes only its row's place line; a mapping given another source needs the
// whole list.
bool CanvasWorkspaceSources::showEditedMappings(const QList<QUuid>& mappingIds) {
    const Project& project = store_.project();
    // Labels and texts are collected first and applied only after every id has passed its checks,
    // so a false return leaves every row as it was.
    QList<std::pair<QLabel*, QString>> places;
    for (const QUuid& id : mappingIds) {
        const Mapping* mapping = findById(project.mappings, id);
        QFrame* row = rowOf(id);
        // A deleted mapping, or one on another canvas, needs no work unless a row still lists it;
        // then the list is stale and must be rebuilt.
        if (mapping == nullptr || mapping->canvasId != canvasId_) {
            if (row != nullptr) {
                return false;
            }
            continue;
        }
        auto* place = row != nullptr ? row->findChild<QLabel*>(QStringLiteral("mappingPlace")) : nullptr;
        // No row for a mapping on this canvas means it is new, and a different sourceId means the
        // row's name and icon are stale; both need a full rebuild.
        if (place == nullptr || row->property("sourceId").toUuid() != mapping->sourceId) {
            return false;
        }
        places.append({place, rectText(mapping->rect)});
    }
    for (const auto& [label, text] : places) {
        label->setText(text);
    }
    return true;
}

QFrame* CanvasWorkspaceSources::rowOf(const QUuid& mappingId) const {
    // Linear search over every "mappingRow" child by its stored mappingId property; the first
    // match wins.
    for (QFrame* row : findChildren<QFrame*>(QStringLiteral("mappingRow"))) {
        if (row->property("mappingId").toUuid() == mappingId) {
            return row;
        }
    }
    return nullptr;
}

void CanvasWorkspaceSources::rebuild() {
    // Rows, the empty hint and the preview are rebuilt in that order after the header; the mapping
    // fields sit outside content_ and are only updated afterwards.
    Style::clear(content_);
    const Project& project = store_.project();
    content_->addWidget(header(project));
    const QList<Mapping> mappings = Model::canvasMappings(project, canvasId_);
    if (mappings.isEmpty()) {
        auto* empty = new QWidget;
        auto* row = new QHBoxLayout(empty);
        row->addWidget(Style::symbol(QStringLiteral("plus.rectangle.on.rectangle"), DarkTheme::white(0.25), 16));
        row->addWidget(Style::text(QStringLiteral("No sources mapped"), DarkTheme::white(0.35), 10));
        row->addStretch(1);
        content_->addWidget(empty);
    }
    // The list position i picks the palette colour, so colours follow the order of canvasMappings,
    // not the mapping ids.
    for (qint64 i = 0; i < mappings.size(); ++i) {
        content_->addWidget(mappingRow(project, mappings[i], i));
    }
    // The preview is added only while its id still names a source. A deleted source shows no
    // preview, but previewingSourceId_ keeps its value.
    if (const Source* previewing = findById(project.sources, previewingSourceId_)) {
        content_->addWidget(sourcePreview(*previewing));
    }
    showMappingFields(mappings);
}

// The fields exist while a mapping of the canvas is selected and are not rebuilt with the list.
void CanvasWorkspaceSources::showMappingFields(const QList<Mapping>& mappings) {
    // The ids are kept in the canvas's mapping order, not the selection's order, and any selected
    // id from another canvas is dropped.
    QList<QUuid> shown;
    for (const Mapping& m : mappings) {
        if (selection_.contains(m.id)) {
            shown.append(m.id);
        }
    }
    if (shown.isEmpty()) {
        // With nothing on this canvas selected, the fields are deleted. Deleting null is harmless,
        // so repeated calls are fine.
        delete mappingFields_;
        mappingFields_ = nullptr;
        return;
    }
    if (mappingFields_ == nullptr) {
        mappingFields_ = new CanvasMappingFields(store_, this);  // in the window's Tab order from the start
        // Index 1 places the fields right after content_ (index 0) and before the stretch.
        column_->insertWidget(1, mappingFields_);
    }
    // Reusing the existing widget keeps its focus and typed text across rebuilds.
    mappingFields_->showMappings(shown);
}

QWidget* CanvasWorkspaceSources::header(const Project& project) {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 4);
    row->setSpacing(6);
    row->addWidget(Style::symbol(QStringLiteral("square.stack.3d.down.right"), DarkTheme::white(0.6), 14));
    row->addWidget(Style::text(QStringLiteral("Sources"), DarkTheme::white(0.9), 11, true));
    // Counts mappings, not distinct sources: two mappings of one source give 2.
    QLabel* count = Style::text(QString::number(Model::canvasMappings(project, canvasId_).size()),
                                DarkTheme::white(0.4), 9.5);
    count->setObjectName(QStringLiteral("sourceCount"));
    row->addWidget(count);
    row->addStretch(1);
    auto* add = new QToolButton;
    add->setObjectName(QStringLiteral("addSourceButton"));
    add->setText(QStringLiteral("Add Source"));
    add->setIcon(CanvasEditorSymbols::icon(QStringLiteral("plus"), DarkTheme::accent()));
    add->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // InstantPopup opens the menu on any click; the button has no action of its own.
    add->setPopupMode(QToolButton::InstantPopup);
    add->setMenu(addSourceMenu(add));
    row->addWidget(add);
    return header;
}

// The menus list what discovery finds at the moment they open, not when they were built.
QMenu* CanvasWorkspaceSources::addSourceMenu(QWidget* owner) {
    auto* menu = new QMenu(owner);
    menu->setObjectName(QStringLiteral("addSourceMenu"));
    fillAddSourceMenu(menu);
    // The first fill gives the menu content before it is ever shown. Later fills happen on each
    // aboutToShow, and the connection ends when this card is destroyed.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { fillAddSourceMenu(menu); });
    return menu;
}

QMenu* CanvasWorkspaceSources::changeSourceMenu(QWidget* owner, const QUuid& mappingId) {
    auto* menu = new QMenu(owner);
    menu->setObjectName(QStringLiteral("changeSourceMenu"));
    fillChangeSourceMenu(menu, mappingId);
    connect(menu, &QMenu::aboutToShow, this,
            [this, menu, mappingId] { fillChangeSourceMenu(menu, mappingId); });
    return menu;
}

void CanvasWorkspaceSources::addDetectedSection(QMenu* menu,
                                                const std::function<void(const DetectedSource&)>& choose) {
    // With no detection callback or an empty result, no "Detected" section is added at all.
    const QList<DetectedSource> detected = detected_ ? detected_() : QList<DetectedSource>{};
    if (detected.isEmpty()) {
        return;
    }
    menu->addSection(QStringLiteral("Detected"));
    for (const DetectedSource& d : detected) {
        // A throwaway Source with only its type set, so sourceSymbol gives the icon a real source
        // of that type would get.
        Source shape;
        shape.type = d.type;
        Style::menuItem(menu, CanvasEditorSymbols::icon(Model::sourceSymbol(&shape), DarkTheme::white(0.7)), d.name,
                        this, [choose, d] { choose(d); });
    }
}

void CanvasWorkspaceSources::fillAddSourceMenu(QMenu* menu) {
    // Clearing first stops refills from piling up duplicate actions.
    menu->clear();
    // The lambdas read canvasId_ when the item is chosen, not when the menu was filled, so a
    // reused menu adds to the canvas displayed at that moment.
    addDetectedSection(menu, [this](const DetectedSource& d) { store_.addDetectedSourceAndMapping(d, canvasId_); });
    menu->addSection(QStringLiteral("Placeholder"));
    for (const PixelSize size : Model::placeholderSizes(findById(store_.project().canvases, canvasId_))) {
        Style::menuItem(menu, QIcon(), QStringLiteral("%1 \u00d7 %2").arg(size.w).arg(size.h), this, [this, size] {
            store_.addPlaceholderAndMapping(size, canvasId_);
        });
    }
}

void CanvasWorkspaceSources::fillChangeSourceMenu(QMenu* menu, const QUuid& mappingId) {
    menu->clear();
    addDetectedSection(menu, [this, mappingId](const DetectedSource& d) {
        store_.changeMappingToDetectedSource(mappingId, d);
    });
    const Project& project = store_.project();
    const Mapping* mapping = findById(project.mappings, mappingId);
    QList<Source> existing;
    for (const Source& s : project.sources) {
        // Every source except the mapping's current one is listed. If the mapping no longer
        // exists, the list stays empty and only the Detected section can appear.
        if (mapping != nullptr && s.id != mapping->sourceId) {
            existing.append(s);
        }
    }
    if (!existing.isEmpty()) {
        menu->addSection(QStringLiteral("Existing"));
        for (const Source& s : existing) {
            Style::menuItem(menu, CanvasEditorSymbols::icon(Model::sourceSymbol(&s), DarkTheme::white(0.7)), s.name, this,
                            [this, mappingId, id = s.id] { store_.changeMappingSource(mappingId, id); });
        }
    }
}

QWidget* CanvasWorkspaceSources::mappingRow(const Project& project, const Mapping& mapping, qint64 index) {
    const QUuid id = mapping.id;
    auto* row = new ClickableRow([this, id] {
        // Clicking the row that is already the sole selection requests a null id, which deselects
        // it; any other click requests this id alone. For example, selection [a, b] and a click on
        // a requests a.
        emit selectionRequested(selection_ == QList<QUuid>{id} ? QUuid() : id);
    });
    row->setObjectName(QStringLiteral("mappingRow"));
    // rowOf and showEditedMappings read these properties to match rows to mappings.
    row->setProperty("mappingId", id);
    row->setProperty("sourceId", mapping.sourceId);
    const bool selected = selection_.contains(id);
    row->setStyleSheet(QStringLiteral("QFrame#mappingRow { background: %1; border-radius: 6px; }")
                           .arg(selected ? Style::rgba(Style::withAlpha(DarkTheme::accent(), 0.15))
                                         : QStringLiteral("transparent")));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(8);
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("colourBar"));
    bar->setFixedSize(4, 28);
    const QColor colour = MappingColors::palette(index);
    bar->setProperty("colour", colour);
    bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(colour.name()));
    layout->addWidget(bar);
    const Source* source = findById(project.sources, mapping.sourceId);
    layout->addWidget(Style::symbol(Model::sourceSymbol(source), DarkTheme::white(0.6), 14));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    // Falls back to "Unknown" when the mapping's sourceId names no source.
    texts->addWidget(Style::elidedText(source ? source->name : QStringLiteral("Unknown"), DarkTheme::white(0.85), 10));
    QLabel* place = Style::text(rectText(mapping.rect), DarkTheme::white(0.4), 8.5, false, true);
    place->setObjectName(QStringLiteral("mappingPlace"));
    texts->addWidget(place);
    layout->addLayout(texts, 1);
    const QUuid sourceId = mapping.sourceId;
    // Every row showing the previewed source gets the filled eye. Clicking it again closes the
    // preview, and clicking another source's eye switches the preview to that source.
    const bool previewing = previewingSourceId_ == sourceId;
    QToolButton* eye = Style::iconButton(previewing ? QStringLiteral("eye.fill") : QStringLiteral("eye"),
                                         previewing ? DarkTheme::accent() : DarkTheme::white(0.5),
                                         QStringLiteral("Preview source"), QStringLiteral("previewSourceButton"));
    connect(eye, &QToolButton::clicked, this, [this, sourceId] {
        previewingSourceId_ = previewingSourceId_ == sourceId ? QUuid() : sourceId;
        rebuild();
    });
    layout->addWidget(eye);
    QToolButton* change = Style::iconButton(QStringLiteral("arrow.triangle.swap"), DarkTheme::white(0.5),
                                            QStringLiteral("Change source"), QStringLiteral("changeSourceButton"));
    change->setPopupMode(QToolButton::InstantPopup);
    change->setMenu(changeSourceMenu(change, mapping.id));
    layout->addWidget(change);
    QToolButton* remove = Style::iconButton(QStringLiteral("xmark"), DarkTheme::white(0.5), QStringLiteral("Remove"),
                                            QStringLiteral("removeMappingButton"));
    connect(remove, &QToolButton::clicked, this, [this, id] {
        // The selection is cleared only when this mapping is the sole selection; a multi-selection
        // that includes it is left alone.
        if (selection_ == QList<QUuid>{id}) {
            emit selectionRequested({});
        }
        store_.removeMapping(id);
    });
    layout->addWidget(remove);
    return row;
}

QWidget* CanvasWorkspaceSources::sourcePreview(const Source& source) {
    QLabel* liveDot = Style::dot(DarkTheme::red(), 5);
    QLabel* live = Style::text(QStringLiteral("LIVE"), DarkTheme::red(), 8, true);
    live->setObjectName(QStringLiteral("sourcePreviewLive"));
    const QList<QWidget*> details{Style::text(QStringLiteral("%1\u00d7%2").arg(source.pixelWidth).arg(source.pixelHeight),
                                              DarkTheme::white(0.4), 8.5, false, true),
                                  liveDot, live};
    // The same image while the frame stays the same, so that the preview does not fit it again.
    const auto frame = [frames = frames_, id = source.id,
                        shown = std::make_shared<std::pair<quint64, QImage>>()] {
        // When there is no frames callback, or no frame for this source, the result is an empty
        // frame.
        const BgraFrame newest = frames ? frames().value(id) : nullptr;
        // The cache lives in the shared_ptr captured by the lambda, so it persists across calls
        // and across copies of the function.
        if (idOf(newest) != shown->first) {
            *shown = {idOf(newest), sharedImageOf(newest)};
        }
        return shown->second;
    };
    const Style::PreviewPanel preview = Style::previewPanel(
        QStringLiteral("sourcePreview"), MappingTexts::label(&source), details, QStringLiteral("closeSourcePreview"),
        frame, QStringLiteral("Waiting for signal\n%1").arg(MappingTexts::typeWord(source.type)));
    preview.picture->setObjectName(QStringLiteral("sourcePreviewPicture"));
    const auto showLive = [liveDot, live](bool on) {
        liveDot->setVisible(on);
        live->setVisible(on);
    };
    // The LIVE badge is set once for the current state, then follows each hasPictureChanged.
    showLive(preview.picture->hasPicture());
    connect(preview.picture, &LivePreview::hasPictureChanged, this, showLive);
    connect(preview.close, &QToolButton::clicked, this, [this] {
        previewingSourceId_ = {};
        rebuild();
    });
    // QPointer becomes null when this picture is deleted, so showNewFrames skips it.
    preview_ = preview.picture;
    return preview.frame;
}

void CanvasWorkspaceSources::showNewFrames() {
    // Does nothing while no source preview is open.
    if (preview_) {
        preview_->frameArrived();
    }
}

}  // namespace tavorin

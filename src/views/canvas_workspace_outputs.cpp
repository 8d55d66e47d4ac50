/*
 * Builds the Outputs card for one canvas. It holds a header with live and error counts, a "Go live
 * all" button and an add menu, then one row per output that shows the canvas, and optionally a
 * preview of one output. display stores the canvas id and the statuses, then rebuilds every
 * widget. showStatuses updates only the status parts and counts of rows already built, finding
 * them by object name, and showNewFrames only notifies the open preview. Every edit goes through
 * ProjectStore, and row handlers capture only output ids, looking the project up again when
 * clicked.
 */
#include "views/canvas_workspace_outputs.h"

#include "io/builtin/builtin_technologies.h"
#include "model/segment_feed.h"
#include "store/project_store.h"
#include "store/record_lookup.h"
#include "views/canvas_editor_symbols.h"
#include "views/canvas_workspace_style.h"
#include "views/dark_theme.h"
#include "views/live_preview.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTransform>
#include <QVBoxLayout>

#include <algorithm>

namespace tavorin {

namespace Style = CanvasWorkspaceStyle;
namespace Model = CanvasWorkspaceModel;

namespace {

// Colour of a row's status dot for each engine state. The trailing return covers values outside
// the enum.
QColor stateColour(OutputEngineState state) {
    switch (state) {
    case OutputEngineState::stopped: return DarkTheme::white(0.15);
    case OutputEngineState::starting: return DarkTheme::orange();
    case OutputEngineState::running: return DarkTheme::green();
    case OutputEngineState::error: return DarkTheme::red();
    }
    return DarkTheme::white(0.15);
}

}  // namespace

// frames_ supplies the current source frames for previews. It may be empty, in which case previews
// render with an empty frame table.
CanvasWorkspaceOutputs::CanvasWorkspaceOutputs(ProjectStore& store, Frames frames, QWidget* parent)
    : QFrame(parent), store_(store), frames_(std::move(frames)) {
    Style::makeCard(this, QStringLiteral("outputsCard"));
    content_ = new QVBoxLayout(this);
    content_->setContentsMargins(14, 12, 14, 12);
    content_->setSpacing(6);
}

// The canvas id stored here is what later handlers, showStatuses and the add menu use, so display
// must run before them.
void CanvasWorkspaceOutputs::display(const QUuid& canvasId, const OutputStatusById& statuses) {
    canvasId_ = canvasId;
    statuses_ = statuses;
    rebuild();
}

// A cheap refresh for status changes. Rows are found by their "outputRow" name and outputId
// property, and a row whose output has left the project is skipped. Rows are neither added nor
// removed, so an output that newly shows the canvas appears only after display or rebuild.
void CanvasWorkspaceOutputs::showStatuses(const OutputStatusById& statuses) {
    statuses_ = statuses;
    const Project& project = store_.project();
    showCounts(Model::outputsShowing(project, canvasId_));
    for (QFrame* row : findChildren<QFrame*>(QStringLiteral("outputRow"))) {
        if (const Output* output = findById(project.outputs, row->property("outputId").toUuid())) {
            showStatus(*row, *output);
        }
    }
}

// "2 live · 1 error": an output live on the air whose engine fails is counted as an error.
void CanvasWorkspaceOutputs::showCounts(const QList<Output>& routed) {
    const Model::LiveCounts counts = Model::liveCounts(routed, statuses_);
    // The labels are created by header and found by object name; if they do not exist, nothing
    // happens. An empty text leaves the label's current text untouched, so a hidden label keeps
    // its last value.
    const auto show = [this](const char* name, bool visible, const QString& text = {}) {
        if (auto* label = findChild<QLabel*>(QString::fromLatin1(name))) {
            label->setVisible(visible);
            if (!text.isEmpty()) {
                label->setText(text);
            }
        }
    };
    show("liveDot", counts.live > 0);
    show("liveCount", counts.live > 0, QStringLiteral("%1 live").arg(counts.live));
    // The middle dot appears only when both counts do. For example, the header reads "2 live · 1
    // error", but just "2 live" when there are no errors.
    show("countSeparator", counts.live > 0 && counts.error > 0);
    show("errorDot", counts.error > 0);
    show("errorCount", counts.error > 0, QStringLiteral("%1 error").arg(counts.error));
}

// Clears and recreates the whole card. The preview panel is added only while the previewed output
// still shows the canvas; otherwise previewingOutputId_ stays set, but no panel is built.
void CanvasWorkspaceOutputs::rebuild() {
    Style::clear(content_);
    const QList<Output> routed = Model::outputsShowing(store_.project(), canvasId_);
    content_->addWidget(header(routed));
    showCounts(routed);
    if (routed.isEmpty()) {
        auto* empty = new QWidget;
        auto* column = new QVBoxLayout(empty);
        column->addWidget(Style::symbol(QStringLiteral("antenna.radiowaves.left.and.right"), DarkTheme::white(0.25), 18),
                          0, Qt::AlignHCenter);
        column->addWidget(Style::text(QStringLiteral("No outputs routed"), DarkTheme::white(0.5), 10), 0, Qt::AlignHCenter);
        column->addWidget(Style::text(QStringLiteral("Add an output to broadcast this canvas"), DarkTheme::white(0.3), 9),
                          0, Qt::AlignHCenter);
        content_->addWidget(empty);
    }
    bool previewRouted = false;
    for (const Output& o : routed) {
        content_->addWidget(outputRow(o));
        previewRouted = previewRouted || o.id == previewingOutputId_;
    }
    if (previewRouted) {
        content_->addWidget(previewPanel(previewingOutputId_));
    }
    // The final stretch keeps the rows packed at the top.
    content_->addStretch(1);
}

QWidget* CanvasWorkspaceOutputs::header(const QList<Output>& routed) {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 4);
    row->setSpacing(6);
    row->addWidget(Style::symbol(QStringLiteral("arrow.up.right.video"), DarkTheme::white(0.6), 14));
    row->addWidget(Style::text(QStringLiteral("Outputs"), DarkTheme::white(0.9), 11, true));
    if (!routed.isEmpty()) {
        row->addWidget(Style::text(QString::number(routed.size()), DarkTheme::white(0.4), 9.5));
    }
    const auto named = [](QLabel* label, const char* name) {
        label->setObjectName(QString::fromLatin1(name));
        return label;
    };
    // The count labels start empty; showCounts, which rebuild calls right after, fills them and
    // shows or hides them.
    row->addWidget(named(Style::dot(DarkTheme::green(), 5), "liveDot"));
    row->addWidget(named(Style::text(QString(), DarkTheme::green(), 9), "liveCount"));
    row->addWidget(named(Style::text(QStringLiteral("\u00b7"), DarkTheme::white(0.4), 9), "countSeparator"));
    row->addWidget(named(Style::dot(DarkTheme::red(), 5), "errorDot"));
    row->addWidget(named(Style::text(QString(), DarkTheme::red(), 9), "errorCount"));
    row->addStretch(1);
    if (!routed.isEmpty()) {
        // The button's label is chosen from the list at build time. The click handler works out
        // the outputs again, so it acts on whatever shows the canvas at that moment, and switchAll
        // then decides afresh whether to stop or go.
        const bool stop = Model::allLive(routed);
        auto* all = new QPushButton(CanvasEditorSymbols::icon(stop ? QStringLiteral("stop.fill") : QStringLiteral("play.fill"),
                                                              stop ? DarkTheme::red() : DarkTheme::green()),
                                    stop ? QStringLiteral("Stop all") : QStringLiteral("Go live all"));
        all->setObjectName(QStringLiteral("allOutputsButton"));
        connect(all, &QPushButton::clicked, this, [this] {
            const QList<Output> now = Model::outputsShowing(store_.project(), canvasId_);
            store_.switchOutputs([&](Project& p) { Model::switchAll(p, now); });
        });
        row->addWidget(all);
    }
    // InstantPopup makes any click of the button open the menu, with no separate default action.
    auto* add = new QToolButton;
    add->setObjectName(QStringLiteral("addOutputButton"));
    add->setIcon(CanvasEditorSymbols::icon(QStringLiteral("plus"), DarkTheme::accent()));
    add->setToolTip(QStringLiteral("Add output"));
    add->setPopupMode(QToolButton::InstantPopup);
    add->setMenu(addOutputMenu(add));
    row->addWidget(add);
    return header;
}

// Filled again each time it opens, so that it offers the screens connected at that moment.
QMenu* CanvasWorkspaceOutputs::addOutputMenu(QWidget* owner) {
    auto* menu = new QMenu(owner);
    menu->setObjectName(QStringLiteral("addOutputMenu"));
    fillAddOutputMenu(menu);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { fillAddOutputMenu(menu); });
    return menu;
}

// Fills three parts. First, "Create New" holds one item per output kind that has a menu word,
// named from the canvas name plus that word. Next, for each kind with a built-in engine, come the
// outputs discovery found. Last, "Route Existing" lists the outputs not yet routed to this canvas.
// clear() removes the previous items first, so reopening does not duplicate them.
void CanvasWorkspaceOutputs::fillAddOutputMenu(QMenu* menu) {
    menu->clear();
    const Project& project = store_.project();
    const Canvas* canvas = findById(project.canvases, canvasId_);
    // Without a canvas, the new output's name starts with "Canvas".
    const QString base = canvas != nullptr ? canvas->name : QStringLiteral("Canvas");
    menu->addSection(QStringLiteral("Create New"));
    for (const Technology& technology : builtinTechnologies().all()) {
        for (const OutputKind& k : technology.outputs) {
            if (k.menuWord.isEmpty()) {
                continue;
            }
            Style::menuItem(menu, CanvasEditorSymbols::icon(k.cardSymbol, DarkTheme::white(0.7)),
                            Model::typeLabel(k.type), this,
                            [this, type = k.type, name = base + k.menuWord] {
                                store_.addOutputRoutedToCanvas(name, type, canvasId_);
                            });
        }
    }
    // detectedOutputs_ may be unset, in which case no detected outputs are offered.
    const QList<DetectedOutput> detected =
        detectedOutputs_ ? detectedOutputs_() : QList<DetectedOutput>();
    for (const Technology& technology : builtinTechnologies().all()) {
        for (const OutputKind& k : technology.outputs) {
            // Of a type made new above, only the destinations discovery knows the port and size
            // of (a screen of another machine) are offered besides.
            QList<DetectedOutput> offered;
            std::copy_if(detected.cbegin(), detected.cend(), std::back_inserter(offered),
                         [&](const DetectedOutput& d) {
                             return d.type == k.type &&
                                    (k.menuWord.isEmpty() || (d.port && d.resolution));
                         });
            // A kind gets a section only when something is offered and the kind has a built-in
            // engine.
            if (offered.isEmpty() || !builtinTechnologies().hasEngineFor(k.type)) {
                continue;
            }
            menu->addSection(k.label);
            for (const DetectedOutput& d : offered) {
                // For example, a 1920×1080 screen named "Screen 2" reads "Screen 2 — 1920×1080",
                // while one already named "Display 1920×1080" does not get the size a second time.
                const QString size =
                    d.resolution ? QStringLiteral("%1×%2").arg(d.resolution->w).arg(d.resolution->h)
                                 : QString();
                const QString text = size.isEmpty() || d.name.endsWith(size)
                                         ? d.name
                                         : QStringLiteral("%1 — %2").arg(d.name, size);
                Style::menuItem(
                    menu, CanvasEditorSymbols::icon(k.cardSymbol, DarkTheme::white(0.7)), text,
                    this, [this, d] { store_.addDetectedOutputRoutedToCanvas(d, canvasId_); });
            }
        }
    }
    const QList<Output> unrouted = Model::unroutedOutputs(project, canvasId_);
    if (!unrouted.isEmpty()) {
        menu->addSeparator();
        menu->addSection(QStringLiteral("Route Existing"));
        for (const Output& o : unrouted) {
            Style::menuItem(menu, CanvasEditorSymbols::icon(Model::outputSymbol(o.type), DarkTheme::white(0.7)), o.label(),
                            this, [this, id = o.id] { store_.addRoute(canvasId_, id); });
        }
    }
}

// Builds the row for one output. showStatus and showStatuses later look up the row's outputId
// property and the object names of the row, its dot and its status label, so renaming them breaks
// those refreshes. The dot starts as stopped, and showStatus recolours it before the row is
// returned.
QWidget* CanvasWorkspaceOutputs::outputRow(const Output& output) {
    auto* row = new QFrame;
    row->setObjectName(QStringLiteral("outputRow"));
    row->setProperty("outputId", output.id);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(8);
    QLabel* dot = Style::dot(stateColour(OutputEngineState::stopped), 7);
    dot->setObjectName(QStringLiteral("statusDot"));
    layout->addWidget(dot);
    layout->addWidget(Style::symbol(Model::outputSymbol(output.type), DarkTheme::white(0.6), 14));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    QLabel* name = Style::elidedText(output.label(), DarkTheme::white(0.85), 10);
    name->setObjectName(QStringLiteral("outputName"));
    texts->addWidget(name);
    // Non-empty only for an output that segmentFeedOf reports a feed for. The same text later
    // decides whether the remove button is shown.
    const QString feed = Model::segmentFeedText(store_.project(), output.id);
    if (!feed.isEmpty()) {
        QLabel* feedText = Style::elidedText(feed, Style::withAlpha(DarkTheme::yellow(), 0.7), 8.5);
        feedText->setObjectName(QStringLiteral("outputFeed"));
        texts->addWidget(feedText);
    }
    QLabel* statusText = Style::elidedText(QString(), DarkTheme::white(0.25), 8.5);
    statusText->setObjectName(QStringLiteral("outputStatus"));
    texts->addWidget(statusText);
    layout->addLayout(texts, 1);
    showStatus(*row, output);
    const QUuid id = output.id;
    const bool previewing = previewingOutputId_ == id;
    QToolButton* eye = Style::iconButton(previewing ? QStringLiteral("eye.fill") : QStringLiteral("eye"),
                                         previewing ? DarkTheme::accent() : DarkTheme::white(0.5),
                                         QStringLiteral("Preview output"), QStringLiteral("previewOutputButton"));
    connect(eye, &QToolButton::clicked, this, [this, id] {
        // Clicking the eye of the previewed output closes the preview, and clicking another eye
        // switches to that output. Either way the whole card is rebuilt, so the eye icons and the
        // panel match.
        previewingOutputId_ = previewingOutputId_ == id ? QUuid() : id;
        rebuild();
    });
    layout->addWidget(eye);
    auto* live = new QPushButton(output.isLive ? QStringLiteral("LIVE") : QStringLiteral("GO"));
    live->setObjectName(QStringLiteral("liveButton"));
    live->setFixedWidth(44);
    live->setStyleSheet(QStringLiteral("QPushButton { font-size: 8pt; font-weight: 900; color: %1; }")
                            .arg(Style::rgba(output.isLive ? DarkTheme::green() : DarkTheme::white(0.35))));
    // GO and LIVE flip isLive through toggleLive, and going live also enables the output.
    connect(live, &QPushButton::clicked, this, [this, id] {
        store_.switchOutputs([&](Project& p) { Model::toggleLive(p, id); });
    });
    layout->addWidget(live);
    auto* enabled = new QCheckBox;
    enabled->setObjectName(QStringLiteral("enabledSwitch"));
    enabled->setChecked(output.isEnabled);
    // The checkbox only sets isEnabled and leaves isLive as it is.
    connect(enabled, &QCheckBox::toggled, this, [this, id](bool on) {
        store_.switchOutputs([&](Project& p) {
            if (const qsizetype index = indexOfId(p.outputs, id); index >= 0) {
                p.outputs[index].isEnabled = on;
            }
        });
    });
    layout->addWidget(enabled);
    QToolButton* remove = Style::iconButton(QStringLiteral("xmark"), DarkTheme::white(0.5), QStringLiteral("Remove route"),
                                            QStringLiteral("removeRouteButton"));
    // Removes only the first route from this canvas to the output. If no route is found, nothing
    // happens.
    connect(remove, &QToolButton::clicked, this, [this, id] {
        if (const auto route = Model::firstRoute(store_.project(), canvasId_, id)) {
            store_.removeRoute(*route);
        }
    });
    layout->addWidget(remove);
    // Hidden for segment-fed rows, which the handler above would find no route for when no route
    // of this canvas names the output.
    remove->setVisible(feed.isEmpty());
    return row;
}

// Expects a row built by outputRow, so that its statusDot and outputStatus labels exist. The state
// is also stored on the dot as an int "state" property. The text is the status label plus the
// resolution, two spaces apart, e.g. "Disabled  1280×720".
void CanvasWorkspaceOutputs::showStatus(QWidget& row, const Output& output) const {
    const OutputEngineState state = Model::stateFor(output, statuses_);
    auto* dot = row.findChild<QLabel*>(QStringLiteral("statusDot"));
    dot->setProperty("state", static_cast<int>(state));
    Style::recolourDot(dot, stateColour(state));
    QString status = Model::statusLabel(output, statuses_);
    if (output.resolution) {
        status += QStringLiteral("  %1\u00d7%2").arg(output.resolution->w).arg(output.resolution->h);
    }
    auto* text = row.findChild<QLabel*>(QStringLiteral("outputStatus"));
    text->setText(status);
    text->setToolTip(Model::statusToolTip(output, statuses_));
    // Only the running state turns the status text green.
    Style::recolourText(text, state == OutputEngineState::running ? Style::withAlpha(DarkTheme::green(), 0.7)
                                                                  : DarkTheme::white(0.25));
}

// Follows the output's feed, a route or a wall segment, to its canvas. It returns nullopt when the
// output, its feed or that canvas is gone. Every source of the project goes into the input, not
// only those mapped on the canvas.
std::optional<QImage> CanvasWorkspaceOutputs::renderPreview(const QUuid& outputId) const {
    const Project& project = store_.project();
    const Output* output = findById(project.outputs, outputId);
    const std::optional<OutputFeed> feed = outputFeedOf(project.routes, project.splits, outputId);
    const Canvas* canvas = feed ? findById(project.canvases, feed->canvasId) : nullptr;
    if (output == nullptr || canvas == nullptr) {
        return std::nullopt;
    }
    CanvasRenderer::RenderInput input;
    input.canvas = *canvas;
    input.mappings = Model::canvasMappings(project, canvas->id);
    for (const Source& s : project.sources) {
        input.sources.insert(s.id, s);
    }
    input.sourceFrames = frames_ ? frames_() : QHash<QUuid, BgraFrame>{};
    // Clamps each side to between 1 and 4096, so a zero, negative or huge size still renders.
    const auto dimension = [](qint64 v) { return static_cast<int>(std::clamp<qint64>(v, 1, 4096)); };
    // Segment-fed outputs render through segmentPreview, which sizes the picture from the segment
    // rather than from previewSize.
    if (feed->segment) {
        return segmentPreview(input, feed->segment->rect, *output);
    }
    const PixelSize size = Model::previewSize(*output, *canvas);
    input.outputSize = size;
    return renderer_.renderImage(input, dimension(size.w), dimension(size.h));
}

// A wall output's picture: its segment of the canvas, drawn about as wide as a preview needs,
// turned and mirrored as the output sends it.
std::optional<QImage> CanvasWorkspaceOutputs::segmentPreview(CanvasRenderer::RenderInput input,
                                                             const PixelRect& segment,
                                                             const Output& output) const {
    // This guard runs before segment.w is used as a divisor.
    if (segment.w <= 0 || segment.h <= 0) {
        return std::nullopt;
    }
    // The scale never enlarges. A segment no wider than kSegmentPreviewWidth is drawn at scale 1,
    // and a segment twice that width gets scale 0.5.
    const double scale = std::min(1.0, double(kSegmentPreviewWidth) / double(segment.w));
    const auto scaled = [scale](qint64 v) {
        return static_cast<int>(std::clamp<qint64>(qRound64(double(v) * scale), 1, 4096));
    };
    // The whole canvas is rendered at the scaled size, so the scaled segment coordinates land on
    // the same pixels. For example, at scale 0.5 a segment at x 1920 is cut from x 960.
    input.outputSize = PixelSize{scaled(input.canvas.pixelWidth), scaled(input.canvas.pixelHeight)};
    const std::optional<QImage> canvas =
        renderer_.renderImage(input, int(input.outputSize.w), int(input.outputSize.h));
    if (!canvas) {
        return std::nullopt;
    }
    // The cut uses the same rounding and clamping as the canvas size, so a segment shrunk below
    // one pixel still comes out one pixel wide.
    QImage picture = canvas->copy(scaled(segment.x), scaled(segment.y), scaled(segment.w), scaled(segment.h));
    if (output.rotation != Rotation::r0) {
        // The rotation's raw value is passed to QTransform::rotate, which takes degrees. Turning
        // happens before mirroring.
        picture = picture.transformed(QTransform().rotate(double(rawValue(output.rotation))));
    }
    return picture.mirrored(output.mirrorHorizontal, output.mirrorVertical);
}

// The resolution line is added only when the output has a resolution. The picture callback renders
// on demand and turns a failed render into a null QImage. The panel is given "No canvas routed" as
// its empty text.
QWidget* CanvasWorkspaceOutputs::previewPanel(const QUuid& outputId) {
    const Output* output = findById(store_.project().outputs, outputId);
    QList<QWidget*> details;
    if (output && output->resolution) {
        details << Style::text(QStringLiteral("%1\u00d7%2").arg(output->resolution->w).arg(output->resolution->h),
                               DarkTheme::white(0.4), 8.5, false, true);
    }
    const auto picture = [this, outputId] { return renderPreview(outputId).value_or(QImage()); };
    const Style::PreviewPanel preview =
        Style::previewPanel(QStringLiteral("outputPreview"), output ? output->label() : QStringLiteral("Output"),
                            details, QStringLiteral("closeOutputPreview"), picture, QStringLiteral("No canvas routed"));
    connect(preview.close, &QToolButton::clicked, this, [this] {
        previewingOutputId_ = {};
        rebuild();
    });
    preview.picture->setObjectName(QStringLiteral("outputPreviewPicture"));
    // Kept so that showNewFrames can reach the open picture; it is replaced each time rebuild
    // builds a new panel.
    preview_ = preview.picture;
    return preview.frame;
}

// Does nothing when preview_ is empty; otherwise it tells the picture that new frames have
// arrived.
void CanvasWorkspaceOutputs::showNewFrames() {
    if (preview_) {
        preview_->frameArrived();
    }
}

}  // namespace tavorin

/*
 * Builds the strip of buttons above the canvas editor area and keeps it in step with that area.
 * Each button forwards its click to one call on the area (grid, snap, wall segments, zoom, align,
 * reorder, distribute, place), so the toolbar holds no editor state of its own. The area's
 * editorStateChanged signal drives refresh, which restyles the toggles, sets the zoom label and
 * shows or hides the alignment, distribution and selection groups for the current selection. Every
 * widget that refresh reads must exist before the constructor's final refresh call.
 */
#include "views/canvas_editor_toolbar.h"

#include "views/canvas_editor_area.h"
#include "views/canvas_editor_palette.h"
#include "views/canvas_editor_symbols.h"
#include "views/canvas_workspace_style.h"
#include "views/dark_theme.h"

#include <QAction>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

#include <array>

namespace tavorin {

namespace {

using CanvasEditorArrangement::Alignment;
using CanvasEditorArrangement::Order;
using CanvasEditorArrangement::Placement;

using CanvasWorkspaceStyle::rgba;

// Takes the theme accent at the given opacity. Active toggles and the accent-tinted action labels
// use it.
QColor accentAt(double opacity) {
    return CanvasWorkspaceStyle::withAlpha(DarkTheme::accent(), opacity);
}

QWidget* separator(int height) {
    auto* line = new QWidget;
    line->setFixedSize(1, height);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(rgba(DarkTheme::white(0.1))));
    return line;
}

// Installs a horizontal layout on `owner` with no margins and the given gap between items. The
// layout belongs to `owner` from then on.
QHBoxLayout* row(QWidget* owner, int spacing) {
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

}  // namespace

// The layout runs left to right: toggles, zoom, alignment and stacking, then the selection info. A
// final stretch pushes everything to the left edge.
CanvasEditorToolbar::CanvasEditorToolbar(CanvasEditorArea& area, QWidget* parent)
    : QWidget(parent), area_(area) {
    setObjectName(QStringLiteral("canvasEditorToolbar"));
    auto* layout = row(this, 6);
    layout->setContentsMargins(10, 6, 10, 6);
    // grid_ and snap_ get no icon or stylesheet here. The first styleToggle call in refresh gives
    // them both.
    grid_ = toggle(QStringLiteral("grid"), QStringLiteral("Toggle grid"), QStringLiteral("gridButton"));
    snap_ = toggle(QStringLiteral("arrow.right.to.line"), QStringLiteral("Snap to grid/edges"),
                   QStringLiteral("snapButton"));
    // The lambda flips the area's own value instead of tracking the button's state, so the button
    // never needs to be checkable. Its look follows through refresh when the area reports
    // editorStateChanged.
    connect(grid_, &QToolButton::clicked, this, [this] { area_.setShowGrid(!area_.showGrid()); });
    connect(snap_, &QToolButton::clicked, this, [this] { area_.setSnapEnabled(!area_.snapEnabled()); });
    layout->addWidget(grid_);
    layout->addWidget(snap_);
    layout->addWidget(makeSegmentsToggle());
    layout->addWidget(separator(16));
    layout->addWidget(makeZoomControls());
    layout->addWidget(separator(16));
    layout->addWidget(makeAlignmentControls());
    layout->addWidget(makeSelectionInfo());
    layout->addStretch(1);
    connect(&area_, &CanvasEditorArea::editorStateChanged, this, &CanvasEditorToolbar::refresh);
    // This first refresh styles the toggles for the first time. It also hides the alignment and
    // selection groups when nothing is selected.
    refresh();
}

// Fills the whole widget with one fixed dark colour on every paint.
void CanvasEditorToolbar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0.1f, 0.1f, 0.12f));
}

// Builds an icon-only 22×22 button and leaves it unstyled. The symbol name is stored as a dynamic
// property so styleToggle can redraw the icon in the active or inactive colour later.
QToolButton* CanvasEditorToolbar::toggle(const QString& symbol, const QString& help,
                                         const QString& name) {
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setToolTip(help);
    button->setFixedSize(22, 22);
    button->setIconSize(QSize(10, 10));
    button->setProperty("symbol", symbol);
    return button;
}

// Restyles only on a change: the toolbar refreshes on every step of a resize drag.
void CanvasEditorToolbar::styleToggle(QToolButton* button, bool active) {
    // "active" records the state last drawn. It is invalid before the first call, so the first
    // call always styles the button. During a drag, repeated styleToggle(grid_, true) calls return
    // here after the first one, skipping the icon rebuild and stylesheet parse.
    const QVariant shown = button->property("active");
    if (shown.isValid() && shown.toBool() == active) {
        return;
    }
    const QString symbol = button->property("symbol").toString();
    // When active, the icon is drawn in the accent colour on a 15% accent background. When
    // inactive, it is 35% white on a 4% white background.
    button->setIcon(CanvasEditorSymbols::icon(symbol, active ? DarkTheme::accent() : DarkTheme::white(0.35)));
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 4px; background: %1; }")
                              .arg(rgba(active ? accentAt(0.15) : DarkTheme::white(0.04))));
    // The state is recorded only after the styling is applied, so the next call compares against
    // what is actually shown.
    button->setProperty("active", active);
}

// Builds a text button 22 px high whose width follows its text. Colours and padding come from the
// stylesheet. The zoom menu button is also made here with empty text, which refresh fills in.
QToolButton* CanvasEditorToolbar::textButton(const QString& text, const QString& help,
                                             const QString& name) {
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(help);
    button->setFixedHeight(22);
    button->setStyleSheet(QStringLiteral(
        "QToolButton { border: none; border-radius: 4px; padding: 0 6px; color: %1; background: %2; "
        "font-size: 9pt; font-weight: 600; }")
                              .arg(rgba(DarkTheme::white(0.6)), rgba(DarkTheme::white(0.04))));
    return button;
}

// Builds a 20×20 icon button in a fixed 45% white. It has no active state and is never restyled;
// only hovering changes its background.
QToolButton* CanvasEditorToolbar::alignButton(const QString& symbol, const QString& help,
                                              const QString& name) {
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setToolTip(help);
    button->setFixedSize(20, 20);
    button->setIconSize(QSize(10, 10));
    button->setIcon(CanvasEditorSymbols::icon(symbol, DarkTheme::white(0.45)));
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 4px; }"
                                         "QToolButton:hover { background: %1; }")
                              .arg(rgba(DarkTheme::white(0.06))));
    return button;
}

// Builds a small accent-tinted text button for one-shot actions: distribute, Fill, Center and
// Native. It has no fixed size, so it fits its text.
QToolButton* CanvasEditorToolbar::actionLabel(const QString& text, const QString& help,
                                              const QString& name) {
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(help);
    button->setStyleSheet(QStringLiteral(
        "QToolButton { border: none; border-radius: 3px; padding: 1px 5px; color: %1; background: %2; "
        "font-size: 8pt; font-weight: 700; }")
                              .arg(rgba(accentAt(0.7)), rgba(accentAt(0.1))));
    return button;
}

// Lays out Fit and All, a separator, the zoom percentage menu, then zoom in and zoom out.
QWidget* CanvasEditorToolbar::makeZoomControls() {
    auto* controls = new QWidget;
    auto* layout = row(controls, 4);
    QToolButton* fit = textButton(QStringLiteral("Fit"), QStringLiteral("Fit canvas to view (Ctrl+0)"),
                                  QStringLiteral("fitButton"));
    QToolButton* all = textButton(QStringLiteral("All"),
                                  QStringLiteral("Show all objects including outside canvas"),
                                  QStringLiteral("showAllButton"));
    connect(fit, &QToolButton::clicked, this, [this] { area_.fitCanvas(); });
    connect(all, &QToolButton::clicked, this, [this] { area_.showAllObjects(); });
    zoomMenu_ = textButton(QString(), QString(), QStringLiteral("zoomMenu"));
    zoomMenu_->setMinimumWidth(40);
    // A fixed-pitch font gives every digit the same width as the percentage label changes.
    zoomMenu_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // InstantPopup opens the menu on any click; the button has no action of its own.
    zoomMenu_->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(zoomMenu_);
    // Each entry pairs its label with the scale passed to setZoomScale; for example, "150%" sends
    // 1.5.
    const std::array<std::pair<const char*, double>, 7> items{{
        {"25%", 0.25}, {"50%", 0.5}, {"75%", 0.75}, {"100%", 1.0}, {"150%", 1.5}, {"200%", 2.0}, {"400%", 4.0},
    }};
    for (const auto& [text, value] : items) {
        QAction* item = menu->addAction(QString::fromLatin1(text));
        // `value = value` copies the structured binding into the lambda, because a structured
        // binding cannot be named in a lambda capture before C++20.
        connect(item, &QAction::triggered, this, [this, value = value] { area_.setZoomScale(value); });
    }
    zoomMenu_->setMenu(menu);
    QToolButton* in = toggle(QStringLiteral("plus.magnifyingglass"), QStringLiteral("Zoom in (Ctrl+=)"),
                             QStringLiteral("zoomInButton"));
    QToolButton* out = toggle(QStringLiteral("minus.magnifyingglass"), QStringLiteral("Zoom out (Ctrl+-)"),
                              QStringLiteral("zoomOutButton"));
    // The zoom buttons reuse the toggle look but are never active. Styling them once as inactive
    // gives them their icon, and refresh never touches them again.
    styleToggle(in, false);
    styleToggle(out, false);
    // A positive CanvasZoom::kStep zooms in and its negation zooms out.
    connect(in, &QToolButton::clicked, this, [this] { area_.adjustZoom(CanvasZoom::kStep); });
    connect(out, &QToolButton::clicked, this, [this] { area_.adjustZoom(-CanvasZoom::kStep); });
    layout->addWidget(fit);
    layout->addWidget(all);
    layout->addWidget(separator(14));
    layout->addWidget(zoomMenu_);
    layout->addWidget(in);
    layout->addWidget(out);
    return controls;
}

// Builds six alignment buttons, four stacking-order buttons and a nested distribute group. refresh
// shows alignment_ only while something is selected.
QWidget* CanvasEditorToolbar::makeAlignmentControls() {
    alignment_ = new QWidget;
    auto* layout = row(alignment_, 2);
    // Each entry keeps a button's symbol, tooltip, object name and enum value together, so one
    // loop builds them all.
    struct AlignItem {
        const char* symbol;
        const char* help;
        const char* name;
        Alignment alignment;
    };
    const std::array<AlignItem, 6> aligns{{
        {"align.horizontal.left", "Align left edge", "alignLeftButton", Alignment::left},
        {"align.horizontal.center", "Align horizontal center", "alignHorizontalCenterButton", Alignment::horizontalCenter},
        {"align.horizontal.right", "Align right edge", "alignRightButton", Alignment::right},
        {"align.vertical.top", "Align top edge", "alignTopButton", Alignment::top},
        {"align.vertical.center", "Align vertical center", "alignVerticalCenterButton", Alignment::verticalCenter},
        {"align.vertical.bottom", "Align bottom edge", "alignBottomButton", Alignment::bottom},
    }};
    for (const AlignItem& item : aligns) {
        QToolButton* b = alignButton(QString::fromLatin1(item.symbol), QString::fromLatin1(item.help),
                                     QString::fromLatin1(item.name));
        // The enum is captured by value because `item` is a loop reference to the local array,
        // which is gone once this function returns.
        connect(b, &QToolButton::clicked, this, [this, a = item.alignment] { area_.align(a); });
        layout->addWidget(b);
    }
    layout->addWidget(separator(16));
    struct OrderItem {
        const char* symbol;
        const char* help;
        const char* name;
        Order order;
    };
    const std::array<OrderItem, 4> orders{{
        {"square.3.layers.3d.top.filled", "Bring to front", "bringToFrontButton", Order::toFront},
        {"square.2.layers.3d.top.filled", "Bring forward", "bringForwardButton", Order::forward},
        {"square.2.layers.3d.bottom.filled", "Send backward", "sendBackwardButton", Order::backward},
        {"square.3.layers.3d.bottom.filled", "Send to back", "sendToBackButton", Order::toBack},
    }};
    for (const OrderItem& item : orders) {
        QToolButton* b = alignButton(QString::fromLatin1(item.symbol), QString::fromLatin1(item.help),
                                     QString::fromLatin1(item.name));
        connect(b, &QToolButton::clicked, this, [this, o = item.order] { area_.reorder(o); });
        layout->addWidget(b);
    }
    // distribute_ sits inside alignment_, so hiding the alignment group also hides it. refresh can
    // still hide distribute_ alone when fewer than three mappings are selected.
    distribute_ = new QWidget;
    auto* spread = row(distribute_, 2);
    spread->addWidget(separator(16));
    const std::array<std::pair<const char*, bool>, 2> distributions{{{"Distribute horizontally", true},
                                                                     {"Distribute vertically", false}}};
    for (const auto& [help, horizontally] : distributions) {
        // The label is an arrow glyph: the horizontal entry gets ↔ and the vertical one ↕.
        QToolButton* b = actionLabel(horizontally ? QStringLiteral("↔") : QStringLiteral("↕"),
                                     QString::fromLatin1(help),
                                     horizontally ? QStringLiteral("distributeHorizontallyButton")
                                                  : QStringLiteral("distributeVerticallyButton"));
        connect(b, &QToolButton::clicked, this, [this, h = horizontally] { area_.distribute(h); });
        spread->addWidget(b);
    }
    layout->addWidget(distribute_);
    layout->addWidget(separator(16));
    return alignment_;
}

// Builds the selection's name, position and size labels, followed by the Fill, Center and Native
// placement buttons.
QWidget* CanvasEditorToolbar::makeSelectionInfo() {
    selectionInfo_ = new QWidget;
    selectionInfo_->setObjectName(QStringLiteral("selectionInfo"));
    auto* layout = row(selectionInfo_, 6);
    // `mono` selects the system fixed-pitch font so the X/Y/W/H numbers keep a steady width. Every
    // label is 8.5 pt, tinted white at the given opacity.
    const auto label = [](const QString& name, double opacity, bool mono) {
        auto* l = new QLabel;
        l->setObjectName(name);
        QFont font = mono ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
        font.setPointSizeF(8.5);
        l->setFont(font);
        l->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(DarkTheme::white(opacity))));
        return l;
    };
    selectionName_ = label(QStringLiteral("selectionName"), 0.7, false);
    selectionPosition_ = label(QStringLiteral("selectionPosition"), 0.45, true);
    selectionSize_ = label(QStringLiteral("selectionSize"), 0.45, true);
    layout->addWidget(selectionName_);
    layout->addWidget(selectionPosition_);
    layout->addWidget(selectionSize_);
    layout->addWidget(separator(14));
    QToolButton* fill = actionLabel(QStringLiteral("Fill"), QStringLiteral("Fill entire canvas"),
                                    QStringLiteral("fillButton"));
    QToolButton* center = actionLabel(QStringLiteral("Center"), QStringLiteral("Center on canvas"),
                                      QStringLiteral("centerButton"));
    QToolButton* native = actionLabel(QStringLiteral("Native"),
                                      QStringLiteral("Reset to source native resolution"),
                                      QStringLiteral("nativeButton"));
    // Each placement acts on whatever the area has selected. The buttons are only visible while
    // the selection is not empty.
    connect(fill, &QToolButton::clicked, this, [this] { area_.place(Placement::fill); });
    connect(center, &QToolButton::clicked, this, [this] { area_.place(Placement::center); });
    connect(native, &QToolButton::clicked, this, [this] { area_.place(Placement::native); });
    layout->addWidget(fill);
    layout->addWidget(center);
    layout->addWidget(native);
    return selectionInfo_;
}

// A checkable action, so that its shortcut works wherever the window has the focus.
QToolButton* CanvasEditorToolbar::makeSegmentsToggle() {
    // The action is parented to the toolbar and added with addAction, so its window-wide shortcut
    // fires while the window is active even when the toolbar has no focus.
    auto* action = new QAction(QStringLiteral("Show Wall Segments"), this);
    action->setObjectName(QStringLiteral("showSegmentsAction"));
    action->setCheckable(true);
    action->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+L")));
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    // Only the action talks to the area. The button merely toggles the action, so a click and
    // Ctrl+Shift+L take the same path.
    connect(action, &QAction::toggled, this, [this](bool on) { area_.setShowSegments(on); });
    segments_ = toggle(QStringLiteral("rectangle.split.2x2"),
                       QStringLiteral("Show wall segments and their outputs (Ctrl+Shift+L)"),
                       QStringLiteral("segmentsButton"));
    connect(segments_, &QToolButton::clicked, action, &QAction::toggle);
    // Stored so that refresh can keep the action's checked state in step with the area.
    segmentsAction_ = action;
    return segments_;
}

void CanvasEditorToolbar::refresh() {
    styleToggle(grid_, area_.showGrid());
    styleToggle(segments_, area_.showSegments());
    // setChecked emits toggled only on a real change. When the area changed the setting some other
    // way, the action adopts it and passes the same value back to setShowSegments.
    segmentsAction_->setChecked(area_.showSegments());
    styleToggle(snap_, area_.snapEnabled());
    // The zoom button shows the area's current zoom label instead of a remembered menu choice.
    // This way, zooming by Fit or by the +/− buttons shows too.
    zoomMenu_->setText(area_.zoom().label());
    const QList<Mapping> selected = area_.selectedMappings();
    // With two mappings selected, alignment and info are shown but distribute is hidden. From
    // three, distribute is shown as well.
    alignment_->setVisible(!selected.isEmpty());
    distribute_->setVisible(selected.size() >= 3);
    selectionInfo_->setVisible(!selected.isEmpty());
    if (selected.isEmpty()) {
        return;
    }
    // Several mappings show their count and the rectangle around them.
    QList<PixelRect> rects;
    for (const Mapping& m : selected) {
        rects.append(m.rect);
    }
    // For a single mapping the bounds are its own rectangle. For several, X/Y/W/H describe the
    // rectangle around all of them.
    const PixelRect r = CanvasEditorArrangement::bounds(rects);
    // A single mapping is named after its source. Four selected mappings read "4 mappings".
    selectionName_->setText(selected.size() == 1 ? MappingTexts::label(area_.sourceFor(selected.first()))
                                                 : QStringLiteral("%1 mappings").arg(selected.size()));
    selectionPosition_->setText(QStringLiteral("X:%1 Y:%2").arg(r.x).arg(r.y));
    selectionSize_->setText(QStringLiteral("W:%1 H:%2").arg(r.w).arg(r.h));
}

}  // namespace tavorin

/*
 * Hosts the canvas editor as a Qt widget: every input event, setter and menu action is handed to
 * controller_, and the CanvasEditorOutcome it returns is carried out in apply(), which repaints,
 * sets the cursor, emits the widget's signals, commits transactions to the ProjectStore and runs
 * store or clipboard commands. Project changes flow back the other way, since projectChanged
 * reloads the controller from the store, and paintEvent draws through painter_. An event filter on
 * the whole application lets Space start panning whenever the pointer is over the widget, even
 * while another widget has the keyboard focus.
 */
#include "views/canvas_editor_area.h"

#include "store/mapping_clipboard.h"
#include "store/project_store.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

namespace tavorin {

namespace {

// Packs the parts of a mouse event the controller reads: position in widget coordinates, the
// button that changed and the modifiers.
CanvasEditorPointer pointerOf(const QMouseEvent* event) {
    return {event->position(), event->button(), event->modifiers()};
}

CanvasEditorKey keyOf(const QKeyEvent* event) {
    return {event->key(), event->modifiers(), event->isAutoRepeat()};
}

}  // namespace

CanvasEditorArea::CanvasEditorArea(ProjectStore& store, QWidget* parent)
    : QWidget(parent), store_(store) {
    setObjectName(QStringLiteral("canvasEditorArea"));
    // StrongFocus lets the area take the keyboard both by click and by Tab.
    setFocusPolicy(Qt::StrongFocus);
    // Mouse tracking delivers moves with no button down, so hover and cursor changes can follow
    // the pointer.
    setMouseTracking(true);
    // With WA_OpaquePaintEvent Qt does not clear the background first, so painter_ must cover
    // every pixel of the region it is given.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(120, 80);
    // Gives the controller a size before any resize event arrives; the outcome of this call is
    // discarded.
    controller_.setSize(size());
    connect(&store_, &ProjectStore::projectChanged, this, &CanvasEditorArea::projectChanged);
    // Space pans while the pointer is over the area, whichever widget has the keyboard focus.
    qApp->installEventFilter(this);
}

CanvasEditorArea::~CanvasEditorArea() {
    // qApp is null once the application object is gone, so the filter is removed only while there
    // is one to remove it from.
    if (qApp != nullptr) {
        qApp->removeEventFilter(this);
    }
}

void CanvasEditorArea::projectChanged(const ProjectChange& change) {
    // Changes that touch none of the five lists the editor reads are ignored; any other change
    // reloads the whole project into the controller rather than patching it.
    if (change.canvases.isEmpty() && change.mappings.isEmpty() && change.sources.isEmpty() &&
        change.splits.isEmpty() && change.outputs.isEmpty()) {
        return;
    }
    apply(controller_.load(store_.project()));
}

// Carries out an outcome in a fixed order: repaint, cursor, selection and state signals, store
// transactions, then the command, and gestureEnded last, so its receivers see the store already
// holding the gesture's edits.
void CanvasEditorArea::apply(const CanvasEditorOutcome& outcome) {
    if (outcome.repaintAll) {
        // A full repaint takes precedence over the partial region when both are set.
        update();
    } else if (!outcome.repaint.isEmpty()) {
        update(outcome.repaint);
    }
    // Cursor values other than set and unset leave the current cursor alone.
    if (outcome.cursor == CanvasEditorOutcome::Cursor::set) {
        setCursor(outcome.cursorShape);
    } else if (outcome.cursor == CanvasEditorOutcome::Cursor::unset) {
        unsetCursor();
    }
    if (outcome.selectionChanged) {
        emit selectionChanged(controller_.selectedMappingId());
    }
    if (outcome.editorStateChanged) {
        emit editorStateChanged();
    }
    // Transactions are committed in the order the controller listed them, each with its own merge
    // key.
    for (const CanvasEditorOutcome::Transaction& t : outcome.transactions) {
        store_.transact(t.action, t.change, t.mergeKey);
    }
    runCommand(outcome.command, outcome.commandIds);
    if (outcome.gestureEnded) {
        emit gestureEnded();
    }
}

// The edits that are the store's own (removing, pasting) and the clipboard.
void CanvasEditorArea::runCommand(CanvasEditorOutcome::Command command, const QList<QUuid>& ids) {
    using Command = CanvasEditorOutcome::Command;
    // Pasted and duplicated mappings are given the grid step along with the target canvas.
    const qint64 step = SnapAxisTargets::kGridStep;
    switch (command) {
    case Command::none: break;
    case Command::remove: store_.removeMappings(ids); break;
    case Command::copy:
        // Copy writes the encoded clip of the given ids to the clipboard as text.
        QGuiApplication::clipboard()->setText(
            MappingClipboard::encode(MappingClipboard::clip(store_.project(), ids)));
        break;
    case Command::paste:
        // Clipboard text that does not decode as a mapping clip makes paste do nothing.
        if (const std::optional<MappingClip> clip =
                MappingClipboard::decode(QGuiApplication::clipboard()->text())) {
            // The ids the store returns become the selection; setSelection runs apply again, so
            // its repaint and signals happen inside the current apply.
            setSelection(store_.pasteMappings(*clip, canvasId(), step, QStringLiteral("Paste")));
        }
        break;
    case Command::duplicate: {
        const MappingClip clip = MappingClipboard::clip(store_.project(), ids);
        setSelection(store_.pasteMappings(clip, canvasId(), step, QStringLiteral("Duplicate")));
        break;
    }
    }
}

void CanvasEditorArea::setCanvasId(const QUuid& canvasId) {
    apply(controller_.setCanvas(canvasId, store_.project()));
}

void CanvasEditorArea::setSelectedMappingId(const QUuid& id) {
    apply(controller_.setSelectedMappingId(id));
}

void CanvasEditorArea::setSelection(const QList<QUuid>& ids) {
    apply(controller_.setSelection(ids));
}

void CanvasEditorArea::setShowGrid(bool on) {
    apply(controller_.setShowGrid(on));
}

void CanvasEditorArea::setShowSegments(bool on) {
    apply(controller_.setShowSegments(on));
}

void CanvasEditorArea::setSnapEnabled(bool on) {
    apply(controller_.setSnapEnabled(on));
}

void CanvasEditorArea::fitCanvas() {
    apply(controller_.fitCanvas());
}

void CanvasEditorArea::showAllObjects() {
    apply(controller_.showAllObjects());
}

void CanvasEditorArea::setZoomScale(double scale) {
    apply(controller_.setZoomScale(scale));
}

void CanvasEditorArea::adjustZoom(double delta) {
    apply(controller_.adjustZoom(delta));
}

void CanvasEditorArea::align(CanvasEditorArrangement::Alignment alignment) {
    apply(controller_.align(alignment));
}

void CanvasEditorArea::distribute(bool horizontally) {
    apply(controller_.distribute(horizontally));
}

void CanvasEditorArea::place(CanvasEditorArrangement::Placement placement) {
    apply(controller_.place(placement));
}

void CanvasEditorArea::reorder(CanvasEditorArrangement::Order order) {
    apply(controller_.reorder(order));
}

void CanvasEditorArea::selectAll() {
    apply(controller_.selectAll());
}

void CanvasEditorArea::removeSelected() {
    apply(controller_.removeSelected());
}

void CanvasEditorArea::copySelection() {
    apply(controller_.copySelection());
}

// True only when the current clipboard text decodes; the whole text is decoded on each call.
bool CanvasEditorArea::canPaste() {
    return MappingClipboard::decode(QGuiApplication::clipboard()->text()).has_value();
}

void CanvasEditorArea::paste() {
    apply(controller_.paste());
}

void CanvasEditorArea::duplicateSelection() {
    apply(controller_.duplicateSelection());
}

// ---- events ----

void CanvasEditorArea::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The base handler runs first, then the controller gets the new size and its outcome is
    // applied.
    apply(controller_.setSize(size()));
}

void CanvasEditorArea::mousePressEvent(QMouseEvent* event) {
    // Focus is taken before the press is handled, so keys pressed right after a click reach the
    // editor.
    setFocus(Qt::MouseFocusReason);
    apply(controller_.press(pointerOf(event)));
}

void CanvasEditorArea::mouseMoveEvent(QMouseEvent* event) {
    // Any move marks the pointer as inside, so spaceKey can start a pan from it.
    pointerInside_ = true;
    apply(controller_.move(pointerOf(event)));
}

void CanvasEditorArea::mouseReleaseEvent(QMouseEvent* event) {
    apply(controller_.release(pointerOf(event)));
}

void CanvasEditorArea::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    pointerInside_ = true;
}

void CanvasEditorArea::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // Clearing pointerInside_ stops Space from starting a pan once the pointer has left.
    pointerInside_ = false;
    apply(controller_.leave());
}

void CanvasEditorArea::wheelEvent(QWheelEvent* event) {
    const CanvasEditorOutcome outcome =
        controller_.wheel(event->position(), event->angleDelta().y() / 120.0, event->modifiers());
    if (!outcome.accepted) {
        // An ignored wheel event goes on to the parent widget, so a wheel the controller does not
        // take can still scroll whatever contains the area.
        event->ignore();
        return;
    }
    apply(outcome);
    event->accept();
}

// The editor's own keys go to it even where a window shortcut uses the same keys.
bool CanvasEditorArea::event(QEvent* event) {
    // Accepting ShortcutOverride makes Qt deliver the key as a KeyPress to this widget instead of
    // firing a matching shortcut; only keys the controller wants are claimed, so other shortcuts
    // still work.
    if (event->type() == QEvent::ShortcutOverride &&
        controller_.wantsKey(keyOf(static_cast<QKeyEvent*>(event)))) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void CanvasEditorArea::keyPressEvent(QKeyEvent* event) {
    const CanvasEditorOutcome outcome = controller_.keyPress(keyOf(event));
    if (!outcome.accepted) {
        // Keys the controller does not take go to the base handler, which ignores them so they
        // propagate to the parent.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    apply(outcome);
}

void CanvasEditorArea::keyReleaseEvent(QKeyEvent* event) {
    // Releasing Space ends the pan; auto-repeat releases go to the base handler instead.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        apply(controller_.setSpaceHeld(false));
        return;
    }
    QWidget::keyReleaseEvent(event);
}

bool CanvasEditorArea::eventFilter(QObject* watched, QEvent* event) {
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
        watched != this && spaceKey(event)) {
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Space held while the pointer is over the area pans, wherever the keyboard focus is (a button
// that has it is not pressed), unless a text field has it: there Space types a space.
bool CanvasEditorArea::spaceKey(QEvent* event) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Space) {
        return false;
    }
    if (event->type() == QEvent::KeyRelease) {
        // A release is swallowed only while a pan is in progress; otherwise the focused widget
        // gets it as usual.
        if (!controller_.spaceHeld()) {
            return false;
        }
        // An auto-repeat release comes between repeated presses, so it is swallowed without ending
        // the pan.
        if (!key->isAutoRepeat()) {
            apply(controller_.setSpaceHeld(false));
        }
        return true;
    }
    if (controller_.spaceHeld()) {
        return true;  // the key repeating
    }
    // A pan starts only with the area visible, the pointer inside and no modifier other than the
    // keypad flag, so Shift+Space and Ctrl+Space are left alone.
    if (!isVisible() || !pointerInside_ ||
        (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        return false;
    }
    const QWidget* focus = QApplication::focusWidget();
    // Widgets with input methods enabled, such as text fields, keep Space for typing; the area
    // itself having focus does not block the pan.
    if (focus != nullptr && focus != this && focus->testAttribute(Qt::WA_InputMethodEnabled)) {
        return false;
    }
    apply(controller_.setSpaceHeld(true));
    return true;
}

void CanvasEditorArea::contextMenuEvent(QContextMenuEvent* event) {
    // No menu opens during a drag, so a right click mid-gesture does not interrupt it.
    if (isDragging()) {
        return;
    }
    QMenu* menu = contextMenu(event->pos());
    // The menu pops up without blocking and deletes itself when it closes, so nothing here keeps a
    // pointer to it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

QMenu* CanvasEditorArea::contextMenu(const QPointF& at) {
    using namespace CanvasEditorArrangement;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("canvasContextMenu"));
    const std::optional<Mapping> hit = hitTest(at);
    // A click on empty canvas gets Paste, Select All and Fit; Paste is enabled only with a canvas
    // and decodable clipboard text, Select All only when there are mappings.
    if (!hit) {
        QAction* pasteItem =
            menu->addAction(QStringLiteral("Paste"), this, &CanvasEditorArea::paste);
        pasteItem->setShortcut(QKeySequence::Paste);
        pasteItem->setEnabled(canvas().has_value() && canPaste());
        QAction* all =
            menu->addAction(QStringLiteral("Select All"), this, &CanvasEditorArea::selectAll);
        all->setShortcut(QKeySequence::SelectAll);
        all->setEnabled(!mappings().isEmpty());
        menu->addAction(QStringLiteral("Fit"), this, &CanvasEditorArea::fitCanvas)
            ->setShortcut(QKeySequence(QStringLiteral("Ctrl+0")));
        return menu;
    }
    // Right-clicking an unselected mapping selects only it so the actions apply to it; an already
    // selected one keeps the whole selection.
    if (!isSelected(hit->id)) {
        setSelectedMappingId(hit->id);
    }
    menu->addAction(QStringLiteral("Bring to Front"), this, [this] { reorder(Order::toFront); });
    menu->addAction(QStringLiteral("Send to Back"), this, [this] { reorder(Order::toBack); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Fill"), this, [this] { place(Placement::fill); });
    menu->addAction(QStringLiteral("Center"), this, [this] { place(Placement::center); });
    menu->addAction(QStringLiteral("Native"), this, [this] { place(Placement::native); });
    menu->addSeparator();
    QMenu* change = menu->addMenu(QStringLiteral("Change Source"));
    change->setObjectName(QStringLiteral("changeSourceSubmenu"));
    // The lambdas capture the mapping id and each source by value, so they stay valid after `hit`
    // and the lists here are gone.
    const QUuid mappingId = hit->id;
    // detected_ may be unset, which leaves the Detected section out.
    const QList<DetectedSource> detected = detected_ ? detected_() : QList<DetectedSource>{};
    if (!detected.isEmpty()) {
        change->addSection(QStringLiteral("Detected"));
        for (const DetectedSource& d : detected) {
            change->addAction(d.name, this, [this, mappingId, d] {
                store_.changeMappingToDetectedSource(mappingId, d);
            });
        }
    }
    QList<Source> existing;
    for (const Source& s : store_.project().sources) {
        // The mapping's current source is left out of the list.
        if (s.id != hit->sourceId) {
            existing.append(s);
        }
    }
    if (!existing.isEmpty()) {
        change->addSection(QStringLiteral("Existing"));
        for (const Source& s : existing) {
            change->addAction(s.name, this, [this, mappingId, id = s.id] {
                store_.changeMappingSource(mappingId, id);
            });
        }
    }
    // The submenu is disabled when neither section added an entry.
    change->setEnabled(!change->isEmpty());
    menu->addSeparator();
    menu->addAction(QStringLiteral("Duplicate"), this, &CanvasEditorArea::duplicateSelection)
        ->setShortcut(QKeySequence(QStringLiteral("Ctrl+D")));
    menu->addAction(QStringLiteral("Delete"), this, &CanvasEditorArea::removeSelected)
        ->setShortcut(QKeySequence::Delete);
    return menu;
}

void CanvasEditorArea::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // Only the region that needs it is repainted, at the device pixel ratio so high-DPI screens
    // are drawn at their own resolution.
    painter_.paint(painter, event->region(), devicePixelRatioF());
}

}  // namespace tavorin

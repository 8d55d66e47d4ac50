#include "views/canvas_editor_area.h"

#include "store/mapping_clipboard.h"
#include "store/project_store.h"
#include "store/record_lookup.h"
#include "views/canvas_editor_palette.h"
#include "views/canvas_editor_pixel_math.h"
#include "views/canvas_editor_symbols.h"
#include "views/canvas_workspace_style.h"
#include "views/dark_theme.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tavorin {

namespace {

constexpr double kMinimumDrawn = 4;       // view points
constexpr double kBodyDragDistance = 2;   // view points
constexpr double kHandleDragDistance = 1; // view points
constexpr double kPanMargin = 40;         // view points of a panned canvas that stay in view
constexpr double kSafeMargin = 64;        // geometry is clipped this far outside the area
constexpr double kDirtyMargin = 12;       // border, knobs and shadow around a drawn rectangle

using CanvasWorkspaceStyle::withAlpha;

QColor canvasYellow(double opacity) {
    return withAlpha(DarkTheme::yellow(), opacity);
}

QFont monospaced(double size, QFont::Weight weight = QFont::Normal) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(size);
    font.setWeight(weight);
    return font;
}

QFont proportional(double size, QFont::Weight weight = QFont::Normal) {
    QFont font;
    font.setPointSizeF(size);
    font.setWeight(weight);
    return font;
}

double distance(const QPointF& a) {
    return std::hypot(a.x(), a.y());
}

// The part of `r` that can show in an area of `size`, so huge coordinates never reach the
// rasteriser.
QRectF visiblePart(const QRectF& r, const QSize& size) {
    const QRectF safe = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(-kSafeMargin, -kSafeMargin,
                                                                      kSafeMargin, kSafeMargin);
    return r.intersected(safe);
}

}  // namespace

CanvasEditorArea::CanvasEditorArea(ProjectStore& store, QWidget* parent)
    : QWidget(parent), store_(store) {
    setObjectName(QStringLiteral("canvasEditorArea"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(120, 80);
    connect(&store_, &ProjectStore::projectChanged, this, [this](const ProjectChange& change) {
        if (!change.canvases.isEmpty() || !change.mappings.isEmpty() || !change.sources.isEmpty()) {
            reload();
        }
    });
    // Space pans while the pointer is over the area, whichever widget has the keyboard focus.
    qApp->installEventFilter(this);
}

CanvasEditorArea::~CanvasEditorArea() {
    if (qApp != nullptr) {
        qApp->removeEventFilter(this);
    }
}

void CanvasEditorArea::setCanvasId(const QUuid& canvasId) {
    if (canvasId != canvasId_) {
        canvasId_ = canvasId;
        zoom_.fit();
        setSelectedMappingId({});
    }
    reload();
}

void CanvasEditorArea::reload() {
    dropDragLayers();
    canvas_.reset();
    mappings_.clear();
    sources_.clear();
    targets_.reset();
    const Project& project = store_.project();
    if (const Canvas* canvas = findById(project.canvases, canvasId_)) {
        canvas_ = *canvas;
        for (const Mapping& m : project.mappings) {
            if (m.canvasId == canvasId_) {
                mappings_.append(m);
            }
        }
    }
    for (const Source& s : project.sources) {
        sources_.insert(s.id, s);
    }
    if (gesture_ == Gesture::none) {
        QList<QUuid> kept;
        for (const QUuid& id : selection_) {
            if (findById(mappings_, id) != nullptr) {
                kept.append(id);
            }
        }
        if (kept != selection_) {
            setSelection(kept);
        }
    }
    recomputeMetrics();
    update();
    emit editorStateChanged();
}

const Mapping* CanvasEditorArea::selectedMapping() const {
    return selectedId_.isNull() ? nullptr : findById(mappings_, selectedId_);
}

QList<Mapping> CanvasEditorArea::selectedMappings() const {
    QList<Mapping> selected;
    for (const Mapping& m : mappings_) {
        if (selection_.contains(m.id)) {
            selected.append(m);
        }
    }
    return selected;
}

const Source* CanvasEditorArea::sourceFor(const Mapping& mapping) const {
    const auto it = sources_.constFind(mapping.sourceId);
    return it == sources_.cend() ? nullptr : &*it;
}

void CanvasEditorArea::setSelectedMappingId(const QUuid& id) {
    setSelection(id.isNull() ? QList<QUuid>{} : QList<QUuid>{id});
}

void CanvasEditorArea::setSelection(const QList<QUuid>& ids) {
    QList<QUuid> unique;
    for (const QUuid& id : ids) {
        if (!id.isNull() && !unique.contains(id)) {
            unique.append(id);
        }
    }
    if (unique == selection_) {
        return;
    }
    selection_ = unique;
    selectedId_ = selection_.isEmpty() ? QUuid() : selection_.last();
    dropDragLayers();
    update();
    emit selectionChanged(selectedId_);
    emit editorStateChanged();
}

void CanvasEditorArea::recomputeMetrics() {
    dropDragLayers();
    const Canvas canvas = canvas_.value_or(Canvas{});
    metrics_ = CanvasEditorMetrics::compute(width(), height(), canvas, mappings_, zoom_);
    if (zoom_.isPannable()) {
        const double limitX = std::max(0.0, (metrics_.scaledW + width()) / 2 - kPanMargin);
        const double limitY = std::max(0.0, (metrics_.scaledH + height()) / 2 - kPanMargin);
        const CanvasZoom clamped{zoom_.zoomScale, false, std::clamp(zoom_.panX, -limitX, limitX),
                                 std::clamp(zoom_.panY, -limitY, limitY)};
        if (!(clamped == zoom_)) {
            zoom_ = clamped;
            metrics_ = CanvasEditorMetrics::compute(width(), height(), canvas, mappings_, zoom_);
        }
    }
}

void CanvasEditorArea::zoomChanged() {
    recomputeMetrics();
    update();
    emit editorStateChanged();
}

void CanvasEditorArea::setShowGrid(bool on) {
    showGrid_ = on;
    dropDragLayers();
    update();
    emit editorStateChanged();
}

void CanvasEditorArea::setSnapEnabled(bool on) {
    snapEnabled_ = on;
    emit editorStateChanged();
}

void CanvasEditorArea::fitCanvas() {
    zoom_.fit();
    zoomChanged();
}

void CanvasEditorArea::showAllObjects() {
    zoom_.showEverything();
    zoomChanged();
}

void CanvasEditorArea::setZoomScale(double scale) {
    zoom_.setFixed(scale);
    zoomChanged();
}

void CanvasEditorArea::adjustZoom(double delta) {
    zoom_.adjust(delta);
    zoomChanged();
}

const SnapTargets& CanvasEditorArea::targets() {
    if (!targets_ || targetsExclude_ != gestureExcluded_) {
        targets_ = SnapTargets::makeWithout(canvas_.value_or(Canvas{}), mappings_, gestureExcluded_);
        targetsExclude_ = gestureExcluded_;
    }
    return *targets_;
}

qint64 CanvasEditorArea::snapThreshold() const {
    return CanvasEditorSnapping::thresholdAt(metrics_.scale);
}

QRectF CanvasEditorArea::drawnRect(const Mapping& mapping) const {
    return metrics_.viewRect(mapping.rect);
}

QRectF CanvasEditorArea::shownRect(const Mapping& mapping) const {
    QRectF r = drawnRect(mapping);
    if (gesture_ == Gesture::movingBody && gestureExcluded_.contains(mapping.id)) {
        r.translate(dragOffset_);
    }
    r.setWidth(std::max(r.width(), kMinimumDrawn));
    r.setHeight(std::max(r.height(), kMinimumDrawn));
    return r;
}

// A drawn rectangle with its border, knobs and text, clipped to the area, in whole pixels.
QRect CanvasEditorArea::repaintRect(const QRectF& drawn) const {
    const QRectF safe = QRectF(rect()).adjusted(-kSafeMargin, -kSafeMargin, kSafeMargin, kSafeMargin);
    const QRectF grown = drawn.adjusted(-kDirtyMargin, -kDirtyMargin, kDirtyMargin, kDirtyMargin);
    return grown.intersected(safe).toAlignedRect();
}

QRegion CanvasEditorArea::guideRegion(const SnapGuides& guides) const {
    QRegion region;
    const CanvasEditorMetrics& m = metrics_;
    for (qint64 g : guides.vertical) {
        const double x = m.viewX(static_cast<double>(g));
        region += repaintRect(QRectF(x - 1, m.offsetY, 2, m.scaledH));
        region += repaintRect(QRectF(x - 40, m.offsetY - 30, 80, 24));
    }
    for (qint64 g : guides.horizontal) {
        const double y = m.viewY(static_cast<double>(g));
        region += repaintRect(QRectF(m.offsetX, y - 1, m.scaledW, 2));
        region += repaintRect(QRectF(m.offsetX - 120, y - 10, 116, 20));
    }
    return region;
}

std::optional<Mapping> CanvasEditorArea::hitTest(const QPointF& at) const {
    for (qint64 i = mappings_.size() - 1; i >= 0; --i) {
        if (shownRect(mappings_[i]).contains(at)) {
            return mappings_[i];
        }
    }
    return std::nullopt;
}

void CanvasEditorArea::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    recomputeMetrics();
}

void CanvasEditorArea::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    startGesture(event);
}

void CanvasEditorArea::startGesture(QMouseEvent* event) {
    const QPointF at = event->position();
    pressAt_ = at;
    altHeld_ = event->modifiers().testFlag(Qt::AltModifier);
    if (event->button() == Qt::MiddleButton || (event->button() == Qt::LeftButton && spaceHeld_)) {
        gesture_ = Gesture::panning;
        panStart_ = QPointF(zoom_.panX, zoom_.panY);
        setCursor(Qt::ClosedHandCursor);
        return;
    }
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const bool toggle = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    if (const Mapping* selected = selectedMapping(); selected != nullptr && !toggle && selection_.size() == 1) {
        if (const auto handle = CanvasEditorHandles::hit(at, drawnRect(*selected))) {
            gesture_ = Gesture::pressedHandle;
            activeHandle_ = handle;
            gestureMappingId_ = selected->id;
            gestureExcluded_ = {selected->id};
            originalRect_ = selected->rect;
            return;
        }
    }
    if (const std::optional<Mapping> hit = hitTest(at)) {
        pressOnMapping(*hit, toggle);
        return;
    }
    if (!toggle) {
        setSelection({});
    }
    bandBase_ = selection_;
    bandRect_ = QRectF();
    gesture_ = Gesture::pressedBand;
}

// A plain press selects the mapping, or keeps the selection it belongs to so the whole
// selection can be dragged; Shift or Ctrl adds it, or takes it away when it was selected.
void CanvasEditorArea::pressOnMapping(const Mapping& hit, bool toggle) {
    collapseOnClick_ = false;
    if (toggle && isSelected(hit.id)) {
        QList<QUuid> rest = selection_;
        rest.removeAll(hit.id);
        setSelection(rest);
        return;
    }
    if (toggle) {
        setSelection(selection_ + QList<QUuid>{hit.id});
    } else if (isSelected(hit.id) && selection_.size() > 1) {
        collapseOnClick_ = true;
    } else {
        setSelectedMappingId(hit.id);
    }
    gesture_ = Gesture::pressedBody;
    gestureMappingId_ = hit.id;
    gestureExcluded_.clear();
    originalRects_.clear();
    QList<PixelRect> rects;
    for (const Mapping& m : selectedMappings()) {
        gestureExcluded_.append(m.id);
        originalRects_.insert(m.id, m.rect);
        rects.append(m.rect);
    }
    originalRect_ = CanvasEditorArrangement::bounds(rects);
}

void CanvasEditorArea::mouseMoveEvent(QMouseEvent* event) {
    pointerInside_ = true;
    altHeld_ = event->modifiers().testFlag(Qt::AltModifier);
    const QPointF translation = event->position() - pressAt_;
    switch (gesture_) {
    case Gesture::none: hover(event->position()); break;
    case Gesture::panning: pan(event->position()); break;
    case Gesture::pressedBody:
        if (distance(translation) >= kBodyDragDistance) {
            gesture_ = Gesture::movingBody;
            moveBody(translation);
        }
        break;
    case Gesture::movingBody: moveBody(translation); break;
    case Gesture::pressedHandle:
        if (distance(translation) >= kHandleDragDistance) {
            gesture_ = Gesture::resizing;
            ++gestureSerial_;
            resizeStep(translation);
        }
        break;
    case Gesture::resizing: resizeStep(translation); break;
    case Gesture::pressedBand:
        if (distance(translation) >= kBodyDragDistance) {
            gesture_ = Gesture::banding;
            band(event->position());
        }
        break;
    case Gesture::banding: band(event->position()); break;
    }
}

void CanvasEditorArea::mouseReleaseEvent(QMouseEvent* event) {
    const QPointF translation = event->position() - pressAt_;
    altHeld_ = event->modifiers().testFlag(Qt::AltModifier);
    const Gesture ended = gesture_;
    gesture_ = Gesture::none;
    if (ended == Gesture::movingBody) {
        gesture_ = Gesture::movingBody;  // keeps the moved rectangles shown until the commit
        finishBody(translation);
        gesture_ = Gesture::none;
    }
    if (ended == Gesture::pressedBody && collapseOnClick_) {
        setSelectedMappingId(gestureMappingId_);
    }
    const QRegion oldGuides = guideRegion(guides_);
    dropDragLayers();
    activeHandle_.reset();
    dragOffset_ = {};
    guides_ = {};
    gestureMappingId_ = {};
    gestureExcluded_.clear();
    originalRects_.clear();
    collapseOnClick_ = false;
    bandRect_ = {};
    if (ended == Gesture::panning) {
        if (spaceHeld_) {
            setCursor(Qt::OpenHandCursor);
        } else {
            unsetCursor();
        }
    }
    update(oldGuides);
    if (ended == Gesture::movingBody || ended == Gesture::resizing || ended == Gesture::banding) {
        update();
    }
    hover(event->position());
    if (ended != Gesture::none) {
        emit gestureEnded();
    }
}

// The rubber band selects what it touches, added to what was selected when it began.
void CanvasEditorArea::band(const QPointF& to) {
    bandRect_ = QRectF(pressAt_, to).normalized();
    QList<QUuid> ids = bandBase_;
    for (const Mapping& m : mappings_) {
        if (!ids.contains(m.id) && shownRect(m).intersects(bandRect_)) {
            ids.append(m.id);
        }
    }
    setSelection(ids);
    update();
}

PixelRect CanvasEditorArea::proposedMove(const QPointF& translation) const {
    const qint64 dx = PixelMath::roundedPixels(translation.x(), metrics_.scale);
    const qint64 dy = PixelMath::roundedPixels(translation.y(), metrics_.scale);
    using PixelMath::Wide;
    return {PixelMath::clamp(Wide(originalRect_.x) + dx), PixelMath::clamp(Wide(originalRect_.y) + dy),
            originalRect_.w, originalRect_.h};
}

QRegion CanvasEditorArea::movingRegion() const {
    QRegion region;
    for (const Mapping& m : mappings_) {
        if (gestureExcluded_.contains(m.id)) {
            region += repaintRect(shownRect(m));
        }
    }
    return region;
}

// The selection moves as one: its union snaps, and every mapping follows by the same distance.
void CanvasEditorArea::moveBody(const QPointF& translation) {
    if (originalRects_.isEmpty()) {
        return;
    }
    QPointF offset = translation;
    SnapGuides guides;
    if (snapping()) {
        const SnapResult snapped =
            CanvasEditorSnapping::snapPosition(proposedMove(translation), targets(), snapThreshold());
        offset = QPointF(metrics_.scale * static_cast<double>(snapped.rect.x - originalRect_.x),
                         metrics_.scale * static_cast<double>(snapped.rect.y - originalRect_.y));
        guides = snapped.guides;
    }
    if (offset == dragOffset_ && guides == guides_) {
        return;
    }
    QRegion dirty = movingRegion() + guideRegion(guides_);
    dragOffset_ = offset;
    guides_ = std::move(guides);
    dirty += movingRegion() + guideRegion(guides_);
    update(dirty);
}

void CanvasEditorArea::finishBody(const QPointF& translation) {
    PixelRect target = proposedMove(translation);
    if (snapping()) {
        target = CanvasEditorSnapping::snapPosition(target, targets(), snapThreshold()).rect;
    }
    using PixelMath::Wide;
    const Wide dx = Wide(target.x) - originalRect_.x;
    const Wide dy = Wide(target.y) - originalRect_.y;
    QHash<QUuid, PixelRect> moved;
    for (auto it = originalRects_.cbegin(); it != originalRects_.cend(); ++it) {
        PixelRect r = it.value();
        r.x = PixelMath::clamp(Wide(r.x) + dx);
        r.y = PixelMath::clamp(Wide(r.y) + dy);
        moved.insert(it.key(), r);
    }
    commitRects(moved, moved.size() > 1 ? QStringLiteral("Move Mappings") : QStringLiteral("Move Mapping"));
}

void CanvasEditorArea::resizeStep(const QPointF& translation) {
    if (!activeHandle_) {
        return;
    }
    const qint64 dx = PixelMath::roundedPixels(translation.x(), metrics_.scale);
    const qint64 dy = PixelMath::roundedPixels(translation.y(), metrics_.scale);
    PixelRect next = CanvasEditorHandles::resized(originalRect_, *activeHandle_, dx, dy);
    SnapGuides guides;
    if (snapping()) {
        SnapResult snapped = CanvasEditorSnapping::snapEdges(next, *activeHandle_, targets(), snapThreshold());
        next = snapped.rect;
        guides = std::move(snapped.guides);
    }
    if (!(guides == guides_)) {
        update(guideRegion(guides_) + guideRegion(guides));
        guides_ = std::move(guides);
    }
    commitRect(gestureMappingId_, next, QStringLiteral("Resize Mapping"),
               QStringLiteral("resize-%1").arg(gestureSerial_));
}

void CanvasEditorArea::commitRect(const QUuid& mappingId, const PixelRect& rect,
                                  const QString& action, const QString& mergeKey) {
    commitRects({{mappingId, rect}}, action, mergeKey);
}

void CanvasEditorArea::commitRects(const QHash<QUuid, PixelRect>& rects, const QString& action,
                                   const QString& mergeKey) {
    store_.transact(action, [&](Project& project) {
        for (Mapping& m : project.mappings) {
            if (const auto it = rects.constFind(m.id); it != rects.cend()) {
                m.rect = *it;
            }
        }
    }, mergeKey);
}

void CanvasEditorArea::pan(const QPointF& to) {
    if (!zoom_.isPannable()) {
        return;
    }
    const QPointF moved = panStart_ + (to - pressAt_);
    zoom_.panX = moved.x();
    zoom_.panY = moved.y();
    zoomChanged();
}

void CanvasEditorArea::hover(const QPointF& at) {
    if (const Mapping* selected = selectedMapping(); selected != nullptr && selection_.size() == 1) {
        if (const auto handle = CanvasEditorHandles::hit(at, drawnRect(*selected))) {
            setCursor(CanvasEditorHandles::cursor(*handle));
        } else if (spaceHeld_) {
            setCursor(Qt::OpenHandCursor);
        } else {
            unsetCursor();
        }
    }
    const std::optional<Mapping> hit = rect().contains(at.toPoint()) ? hitTest(at) : std::nullopt;
    const QUuid hovered = hit ? hit->id : QUuid();
    if (hovered == hoveredId_) {
        return;
    }
    QRegion dirty;
    for (const Mapping& m : mappings_) {
        if (m.id == hoveredId_ || m.id == hovered) {
            dirty += repaintRect(shownRect(m));
        }
    }
    hoveredId_ = hovered;
    update(dirty);
}

void CanvasEditorArea::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    pointerInside_ = true;
}

void CanvasEditorArea::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    pointerInside_ = false;
    if (gesture_ == Gesture::none) {
        hover(QPointF(-1e6, -1e6));
    }
}

void CanvasEditorArea::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier) || !canvas_) {
        event->ignore();
        return;
    }
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0) {
        return;
    }
    const QPointF at = event->position();
    const double canvasX = metrics_.canvasX(at.x());
    const double canvasY = metrics_.canvasY(at.y());
    const double current = zoom_.showAll || zoom_.zoomScale == 0 ? 1.0 : zoom_.zoomScale;
    const double next = std::clamp(current * std::pow(1.25, notches), CanvasZoom::kMinimum,
                                   CanvasZoom::kMaximum);
    zoom_.setFixed(next);
    recomputeMetrics();
    zoom_.panX = at.x() - metrics_.viewX(canvasX);
    zoom_.panY = at.y() - metrics_.viewY(canvasY);
    zoomChanged();
    event->accept();
}

namespace {

enum class KeyCommand { none, copy, paste, duplicate, selectAll, fit, fullSize, zoomIn, zoomOut };

KeyCommand keyCommand(const QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        return KeyCommand::copy;
    }
    if (event->matches(QKeySequence::Paste)) {
        return KeyCommand::paste;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        return KeyCommand::selectAll;
    }
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (!(mods & Qt::ControlModifier) || (mods & (Qt::AltModifier | Qt::MetaModifier))) {
        return KeyCommand::none;
    }
    const bool shift = mods & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_D: return shift ? KeyCommand::none : KeyCommand::duplicate;
    case Qt::Key_0: return shift ? KeyCommand::none : KeyCommand::fit;
    case Qt::Key_1: return shift ? KeyCommand::none : KeyCommand::fullSize;
    case Qt::Key_Equal:
    case Qt::Key_Plus: return KeyCommand::zoomIn;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return KeyCommand::zoomOut;
    default: return KeyCommand::none;
    }
}

}  // namespace

// The editor's own keys go to it even where a window shortcut uses the same keys.
bool CanvasEditorArea::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (keyCommand(key) != KeyCommand::none ||
            (key->key() == Qt::Key_Escape && !selection_.isEmpty())) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

bool CanvasEditorArea::handleShortcut(QKeyEvent* event) {
    switch (keyCommand(event)) {
    case KeyCommand::none: return false;
    case KeyCommand::copy: copySelection(); break;
    case KeyCommand::paste: paste(); break;
    case KeyCommand::duplicate: duplicateSelection(); break;
    case KeyCommand::selectAll: selectAll(); break;
    case KeyCommand::fit: fitCanvas(); break;
    case KeyCommand::fullSize: setZoomScale(1.0); break;
    case KeyCommand::zoomIn: adjustZoom(CanvasZoom::kStep); break;
    case KeyCommand::zoomOut: adjustZoom(-CanvasZoom::kStep); break;
    }
    return true;
}

void CanvasEditorArea::keyPressEvent(QKeyEvent* event) {
    if (handleShortcut(event)) {
        event->accept();
        return;
    }
    const qint64 step = event->modifiers() & Qt::ShiftModifier ? 10 : 1;
    switch (event->key()) {
    case Qt::Key_Left: nudge(-step, 0, event->isAutoRepeat()); break;
    case Qt::Key_Right: nudge(step, 0, event->isAutoRepeat()); break;
    case Qt::Key_Up: nudge(0, -step, event->isAutoRepeat()); break;
    case Qt::Key_Down: nudge(0, step, event->isAutoRepeat()); break;
    case Qt::Key_Delete:
    case Qt::Key_Backspace: removeSelected(); break;
    case Qt::Key_Escape:
        if (gesture_ == Gesture::pressedBand || gesture_ == Gesture::banding) {
            setSelection(bandBase_);
            gesture_ = Gesture::none;
            bandRect_ = {};
            update();
        } else if (gesture_ == Gesture::none) {
            clearSelection();
        }
        break;
    case Qt::Key_Space: setSpaceHeld(true); break;
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void CanvasEditorArea::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        setSpaceHeld(false);
        return;
    }
    QWidget::keyReleaseEvent(event);
}

bool CanvasEditorArea::eventFilter(QObject* watched, QEvent* event) {
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && watched != this &&
        spaceKey(event)) {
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
        if (!spaceHeld_) {
            return false;
        }
        if (!key->isAutoRepeat()) {
            setSpaceHeld(false);
        }
        return true;
    }
    if (spaceHeld_) {
        return true;  // the key repeating
    }
    if (!isVisible() || !pointerInside_ || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        return false;
    }
    const QWidget* focus = QApplication::focusWidget();
    if (focus != nullptr && focus != this && focus->testAttribute(Qt::WA_InputMethodEnabled)) {
        return false;
    }
    setSpaceHeld(true);
    return true;
}

void CanvasEditorArea::setSpaceHeld(bool held) {
    spaceHeld_ = held;
    if (held && gesture_ == Gesture::none) {
        setCursor(Qt::OpenHandCursor);
    } else if (!held && gesture_ != Gesture::panning) {
        unsetCursor();
    }
}

void CanvasEditorArea::nudge(qint64 dx, qint64 dy, bool repeated) {
    const QList<Mapping> selected = selectedMappings();
    if (selected.isEmpty() || gesture_ != Gesture::none) {
        return;
    }
    if (!repeated || nudgeKey_.isEmpty()) {
        nudgeKey_ = QStringLiteral("nudge-%1").arg(++gestureSerial_);
    }
    using PixelMath::Wide;
    QHash<QUuid, PixelRect> moved;
    for (const Mapping& m : selected) {
        PixelRect r = m.rect;
        r.x = PixelMath::clamp(Wide(r.x) + dx);
        r.y = PixelMath::clamp(Wide(r.y) + dy);
        moved.insert(m.id, r);
    }
    commitRects(moved, moved.size() > 1 ? QStringLiteral("Move Mappings") : QStringLiteral("Move Mapping"),
                nudgeKey_);
}

void CanvasEditorArea::removeSelected() {
    QList<QUuid> ids;
    for (const Mapping& m : selectedMappings()) {
        ids.append(m.id);
    }
    if (ids.isEmpty() || gesture_ != Gesture::none) {
        return;
    }
    setSelection({});
    store_.removeMappings(ids);
}

void CanvasEditorArea::selectAll() {
    QList<QUuid> ids;
    for (const Mapping& m : mappings_) {
        ids.append(m.id);
    }
    setSelection(ids);
}

void CanvasEditorArea::copySelection() {
    QList<QUuid> ids;
    for (const Mapping& m : selectedMappings()) {
        ids.append(m.id);
    }
    if (!ids.isEmpty()) {
        QGuiApplication::clipboard()->setText(
            MappingClipboard::encode(MappingClipboard::clip(store_.project(), ids)));
    }
}

bool CanvasEditorArea::canPaste() {
    return MappingClipboard::decode(QGuiApplication::clipboard()->text()).has_value();
}

void CanvasEditorArea::paste() {
    const std::optional<MappingClip> clip = MappingClipboard::decode(QGuiApplication::clipboard()->text());
    if (!clip || !canvas_ || gesture_ != Gesture::none) {
        return;
    }
    setSelection(store_.pasteMappings(*clip, canvasId_, SnapAxisTargets::kGridStep, QStringLiteral("Paste")));
}

void CanvasEditorArea::duplicateSelection() {
    QList<QUuid> ids;
    for (const Mapping& m : selectedMappings()) {
        ids.append(m.id);
    }
    if (ids.isEmpty() || gesture_ != Gesture::none) {
        return;
    }
    const MappingClip clip = MappingClipboard::clip(store_.project(), ids);
    setSelection(store_.pasteMappings(clip, canvasId_, SnapAxisTargets::kGridStep, QStringLiteral("Duplicate")));
}

void CanvasEditorArea::align(CanvasEditorArrangement::Alignment alignment) {
    const QList<Mapping> selected = selectedMappings();
    if (selected.isEmpty() || !canvas_) {
        return;
    }
    if (selected.size() == 1) {
        commitRect(selected.first().id, CanvasEditorArrangement::aligned(selected.first().rect, alignment, *canvas_),
                   QStringLiteral("Align Mapping"));
        return;
    }
    rearrange(selected, QStringLiteral("Align Mappings"), [alignment](const QList<PixelRect>& rects) {
        return CanvasEditorArrangement::alignedAmong(rects, alignment);
    });
}

void CanvasEditorArea::distribute(bool horizontally) {
    rearrange(selectedMappings(), QStringLiteral("Distribute Mappings"),
              [horizontally](const QList<PixelRect>& rects) {
                  return CanvasEditorArrangement::distributed(rects, horizontally);
              });
}

// Gives the mappings the rectangles `arrange` makes of theirs, in one undo step.
void CanvasEditorArea::rearrange(
    const QList<Mapping>& mappings, const QString& action,
    const std::function<QList<PixelRect>(const QList<PixelRect>&)>& arrange) {
    QList<PixelRect> rects;
    for (const Mapping& m : mappings) {
        rects.append(m.rect);
    }
    const QList<PixelRect> arranged = arrange(rects);
    QHash<QUuid, PixelRect> moved;
    for (qsizetype i = 0; i < mappings.size(); ++i) {
        moved.insert(mappings[i].id, arranged[i]);
    }
    commitRects(moved, action);
}

void CanvasEditorArea::place(CanvasEditorArrangement::Placement placement) {
    using CanvasEditorArrangement::Placement;
    if (!canvas_) {
        return;
    }
    QHash<QUuid, PixelRect> placed;
    for (const Mapping& m : selectedMappings()) {
        if (const std::optional<PixelRect> rect =
                CanvasEditorArrangement::placed(m.rect, placement, *canvas_, sourceFor(m))) {
            placed.insert(m.id, *rect);
        }
    }
    const QString name = placement == Placement::fill     ? QStringLiteral("Fill Canvas")
                         : placement == Placement::center ? QStringLiteral("Center on Canvas")
                                                          : QStringLiteral("Native Size");
    commitRects(placed, name);
}

void CanvasEditorArea::reorder(CanvasEditorArrangement::Order order) {
    using CanvasEditorArrangement::Order;
    QList<QUuid> ids;
    for (const Mapping& m : selectedMappings()) {
        ids.append(m.id);
    }
    if (ids.isEmpty()) {
        return;
    }
    const QString name = order == Order::toFront    ? QStringLiteral("Bring to Front")
                         : order == Order::forward  ? QStringLiteral("Bring Forward")
                         : order == Order::backward ? QStringLiteral("Send Backward")
                                                    : QStringLiteral("Send to Back");
    store_.transact(name, [&](Project& project) {
        if (ids.size() == 1) {
            CanvasEditorArrangement::reorder(project.mappings, ids.first(), order);
        } else {
            CanvasEditorArrangement::reorder(project.mappings, ids, order);
        }
    });
}

void CanvasEditorArea::contextMenuEvent(QContextMenuEvent* event) {
    if (gesture_ != Gesture::none) {
        return;
    }
    QMenu* menu = contextMenu(event->pos());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

QMenu* CanvasEditorArea::contextMenu(const QPointF& at) {
    using namespace CanvasEditorArrangement;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("canvasContextMenu"));
    const std::optional<Mapping> hit = hitTest(at);
    if (!hit) {
        QAction* pasteItem = menu->addAction(QStringLiteral("Paste"), this, &CanvasEditorArea::paste);
        pasteItem->setShortcut(QKeySequence::Paste);
        pasteItem->setEnabled(canvas_.has_value() && canPaste());
        QAction* all = menu->addAction(QStringLiteral("Select All"), this, &CanvasEditorArea::selectAll);
        all->setShortcut(QKeySequence::SelectAll);
        all->setEnabled(!mappings_.isEmpty());
        menu->addAction(QStringLiteral("Fit"), this, &CanvasEditorArea::fitCanvas)
            ->setShortcut(QKeySequence(QStringLiteral("Ctrl+0")));
        return menu;
    }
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
    const QUuid mappingId = hit->id;
    const QList<DetectedSource> detected = detected_ ? detected_() : QList<DetectedSource>{};
    if (!detected.isEmpty()) {
        change->addSection(QStringLiteral("Detected"));
        for (const DetectedSource& d : detected) {
            change->addAction(d.name, this, [this, mappingId, d] { store_.changeMappingToDetectedSource(mappingId, d); });
        }
    }
    QList<Source> existing;
    for (const Source& s : store_.project().sources) {
        if (s.id != hit->sourceId) {
            existing.append(s);
        }
    }
    if (!existing.isEmpty()) {
        change->addSection(QStringLiteral("Existing"));
        for (const Source& s : existing) {
            change->addAction(s.name, this, [this, mappingId, id = s.id] { store_.changeMappingSource(mappingId, id); });
        }
    }
    change->setEnabled(!change->isEmpty());
    menu->addSeparator();
    menu->addAction(QStringLiteral("Duplicate"), this, &CanvasEditorArea::duplicateSelection)
        ->setShortcut(QKeySequence(QStringLiteral("Ctrl+D")));
    menu->addAction(QStringLiteral("Delete"), this, &CanvasEditorArea::removeSelected)
        ->setShortcut(QKeySequence::Delete);
    return menu;
}

// ---- painting ----

void CanvasEditorArea::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (gesture_ == Gesture::movingBody && canvas_ && selectedMapping() != nullptr &&
        gestureExcluded_.size() == 1) {
        paintDragFrame(painter, event->region());
    } else {
        dropDragLayers();
        paintScene(painter, event->region());
    }
}

namespace {

// Copies the parts of `layer` (an image of the whole area) that lie in `dirty`.
void blit(QPainter& painter, const QImage& layer, const QRegion& dirty) {
    const qreal ratio = layer.devicePixelRatio();
    for (const QRect& r : dirty) {
        painter.drawImage(QRectF(r), layer, QRectF(QPointF(r.topLeft()) * ratio, QSizeF(r.size()) * ratio));
    }
}

}  // namespace

void CanvasEditorArea::paintScene(QPainter& painter, const QRegion& dirty) {
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    blit(painter, backdrop(), dirty);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (!canvas_) {
        return;
    }
    paintMappings(painter, dirty, 0, mappings_.size());
    paintOverlays(painter);
}

// The mappings from index `from` up to (not including) `to` that reach into `dirty`.
void CanvasEditorArea::paintMappings(QPainter& painter, const QRegion& dirty, qint64 from,
                                     qint64 to) const {
    painter.setRenderHint(QPainter::Antialiasing);
    constexpr int grow = static_cast<int>(kDirtyMargin);
    const QMargins margin{grow, grow, grow, grow};
    const QRect bounds = dirty.boundingRect().marginsAdded(margin);
    for (qint64 i = from; i < to; ++i) {
        const QRectF shown = shownRect(mappings_[i]);
        if (shown.intersects(bounds) &&
            dirty.intersects(visiblePart(shown, size()).toAlignedRect().marginsAdded(margin))) {
            paintMapping(painter, mappings_[i], i);
        }
    }
}

void CanvasEditorArea::paintOverlays(QPainter& painter) const {
    painter.setRenderHint(QPainter::Antialiasing);
    if (const Mapping* selected = selectedMapping(); selected != nullptr && selection_.size() == 1) {
        paintHandles(painter, gesture_ == Gesture::movingBody ? shownRect(*selected)
                                                              : drawnRect(*selected));
    }
    paintGuides(painter);
    paintCanvasLabel(painter);
    if (gesture_ == Gesture::banding && !bandRect_.isEmpty()) {
        QPen pen(withAlpha(DarkTheme::accent(), 0.8), 1, Qt::CustomDashLine);
        pen.setDashPattern({4, 3});
        painter.setPen(pen);
        painter.setBrush(withAlpha(DarkTheme::accent(), 0.1));
        painter.drawRect(visiblePart(bandRect_, size()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

// A frame of a body drag: the still layers where the frame changed, the dragged mapping between
// them, the overlays on top. The result is the scene as paintScene draws it.
void CanvasEditorArea::paintDragFrame(QPainter& painter, const QRegion& dirty) {
    const qsizetype index = indexOfId(mappings_, selectedId_);
    if (!dragLayers_ || dragLayers_->below.size() != layerImage().size() || dragLayers_->index != index) {
        makeDragLayers();
    }
    const DragLayers& layers = *dragLayers_;
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    blit(painter, layers.below, dirty);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    paintMappings(painter, dirty, layers.index, layers.index + 1);
    if (layers.hasAbove) {
        blit(painter, layers.above, dirty);
    }
    paintOverlays(painter);
}

// An image as large as the area, in device pixels.
QImage CanvasEditorArea::layerImage() const {
    const qreal ratio = devicePixelRatioF();
    QImage image((QSizeF(size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    return image;
}

const QImage& CanvasEditorArea::backdrop() {
    const qreal ratio = devicePixelRatioF();
    const bool current = backdrop_ && backdrop_->metrics == metrics_ &&
                         backdrop_->hasCanvas == canvas_.has_value() && backdrop_->showGrid == showGrid_ &&
                         backdrop_->image.devicePixelRatio() == ratio &&
                         backdrop_->image.size() == (QSizeF(size()) * ratio).toSize();
    if (!current) {
        Backdrop made{layerImage(), metrics_, canvas_.has_value(), showGrid_};
        QPainter painter(&made.image);
        painter.fillRect(rect(), Qt::black);
        if (canvas_) {
            painter.setRenderHint(QPainter::Antialiasing);
            paintCanvas(painter);
            if (showGrid_) {
                paintGrid(painter, rect());
            }
        }
        painter.end();
        backdrop_ = std::move(made);
    }
    return backdrop_->image;
}

void CanvasEditorArea::makeDragLayers() {
    DragLayers layers;
    layers.index = indexOfId(mappings_, selectedId_);
    layers.hasAbove = layers.index + 1 < mappings_.size();
    layers.below = backdrop().copy();
    {
        QPainter painter(&layers.below);
        paintMappings(painter, rect(), 0, layers.index);
    }
    if (layers.hasAbove) {
        layers.above = layerImage();
        layers.above.fill(Qt::transparent);
        QPainter painter(&layers.above);
        paintMappings(painter, rect(), layers.index + 1, mappings_.size());
    }
    dragLayers_ = std::move(layers);
}

void CanvasEditorArea::dropDragLayers() {
    dragLayers_.reset();
}

void CanvasEditorArea::paintCanvas(QPainter& painter) const {
    const QRectF shown = visiblePart(metrics_.canvasRect(), size());
    if (shown.isEmpty()) {
        return;
    }
    QPainterPath path;
    path.addRoundedRect(shown, 4, 4);
    painter.fillPath(path, QColor::fromRgbF(0.02f, 0.02f, 0.02f));
    painter.setPen(QPen(canvasYellow(0.5), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(shown.adjusted(1, 1, -1, -1), 4, 4);
}

void CanvasEditorArea::paintGrid(QPainter& painter, const QRectF& dirty) const {
    const CanvasEditorMetrics& m = metrics_;
    const QRectF canvasRect = m.canvasRect();
    const QRectF clip = visiblePart(canvasRect, size()).intersected(dirty);
    if (clip.isEmpty()) {
        return;
    }
    const auto lines = [&](double step, const QPen& pen) {
        if (step < 3) {
            return;  // denser than the eye can tell apart
        }
        painter.setPen(pen);
        const double firstX = m.offsetX + step * std::max(1.0, std::ceil((clip.left() - m.offsetX) / step));
        for (double x = firstX; x < std::min(canvasRect.right(), clip.right()); x += step) {
            painter.drawLine(QPointF(x, clip.top()), QPointF(x, clip.bottom()));
        }
        const double firstY = m.offsetY + step * std::max(1.0, std::ceil((clip.top() - m.offsetY) / step));
        for (double y = firstY; y < std::min(canvasRect.bottom(), clip.bottom()); y += step) {
            painter.drawLine(QPointF(clip.left(), y), QPointF(clip.right(), y));
        }
    };
    const double step = m.scale * SnapAxisTargets::kGridStep;
    lines(step, QPen(canvasYellow(0.15), 0.5));
    lines(step * 4, QPen(canvasYellow(0.35), 1));
    QPen centre(canvasYellow(0.3), 1, Qt::CustomDashLine);
    centre.setDashPattern({6, 4});
    painter.setPen(centre);
    const double cx = m.offsetX + m.scaledW / 2;
    const double cy = m.offsetY + m.scaledH / 2;
    if (cx >= clip.left() && cx <= clip.right()) {
        painter.drawLine(QPointF(cx, clip.top()), QPointF(cx, clip.bottom()));
    }
    if (cy >= clip.top() && cy <= clip.bottom()) {
        painter.drawLine(QPointF(clip.left(), cy), QPointF(clip.right(), cy));
    }
}

void CanvasEditorArea::paintMapping(QPainter& painter, const Mapping& mapping, qint64 index) const {
    const QColor colour = MappingColors::palette(index);
    const bool inside = canvas_ && MappingTexts::isInside(mapping.rect, *canvas_);
    const QColor accent = inside ? colour : DarkTheme::orange();
    const bool selected = isSelected(mapping.id);
    const bool hovered = mapping.id == hoveredId_;
    const QRectF full = shownRect(mapping);
    const QRectF drawn = visiblePart(full, size());
    if (drawn.isEmpty()) {
        return;
    }
    QPainterPath body;
    body.addRoundedRect(drawn, 3, 3);
    painter.fillPath(body, withAlpha(colour, selected ? 0.15 : hovered ? 0.12 : 0.06));
    const double borderWidth = selected ? 2 : 1;
    painter.setPen(QPen(withAlpha(accent, selected ? 0.8 : hovered ? 0.5 : 0.3), borderWidth));
    painter.setBrush(Qt::NoBrush);
    const double inset = borderWidth / 2;
    painter.drawRoundedRect(drawn.adjusted(inset, inset, -inset, -inset), 3, 3);
    if (!inside) {
        QPen dashed(withAlpha(DarkTheme::orange(), 0.4), 1, Qt::CustomDashLine);
        dashed.setDashPattern({4, 3});
        painter.setPen(dashed);
        painter.drawRoundedRect(drawn.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    }
    if (full.width() > 50 && full.height() > 18) {
        painter.save();
        painter.setClipRect(drawn, Qt::IntersectClip);
        paintMappingText(painter, mapping, QRectF(drawn.topLeft(), full.size()), colour, inside);
        painter.restore();
    }
}

void CanvasEditorArea::paintMappingText(QPainter& painter, const Mapping& mapping,
                                        const QRectF& drawn, const QColor& colour,
                                        bool inside) const {
    const Source* source = sourceFor(mapping);
    const double sw = drawn.width();
    const double sh = drawn.height();
    constexpr double padding = 5;
    constexpr double lineGap = 2;
    double x = drawn.left() + padding;
    double y = drawn.top() + padding;
    const bool placeholder = source != nullptr && source->isPlaceholder;
    const QFont labelFont = proportional(std::clamp(sw / 12, 9.0, 12.0), QFont::DemiBold);
    const double rowHeight = QFontMetricsF(labelFont).height();
    if (placeholder) {
        const int symbolSize = static_cast<int>(std::clamp(sw * 0.0625, 7.0, 9.0)) + 2;
        painter.drawPixmap(QPointF(x, y + (rowHeight - symbolSize) / 2),
                           CanvasEditorSymbols::pixmap(QStringLiteral("checkerboard.rectangle"),
                                                       withAlpha(colour, 0.5), symbolSize));
        x += symbolSize + 4;
    }
    painter.setFont(labelFont);
    painter.setPen(withAlpha(colour, 0.8));
    const double labelRoom = drawn.right() - padding - x - (inside ? 0 : 13);
    const QString label = QFontMetricsF(labelFont).elidedText(MappingTexts::label(source),
                                                             Qt::ElideRight, std::max(0.0, labelRoom));
    painter.drawText(QRectF(x, y, std::max(0.0, labelRoom), rowHeight), Qt::AlignLeft | Qt::AlignVCenter, label);
    if (!inside) {
        const double after = x + QFontMetricsF(labelFont).horizontalAdvance(label) + 4;
        painter.drawPixmap(QPointF(after, y + (rowHeight - 9) / 2),
                           CanvasEditorSymbols::pixmap(QStringLiteral("exclamationmark.triangle.fill"),
                                                       withAlpha(DarkTheme::orange(), 0.7), 9));
    }
    y += rowHeight + lineGap;
    const auto line = [&](const QString& text, double size, bool mono, double opacity) {
        const QFont font = mono ? monospaced(size) : proportional(size);
        painter.setFont(font);
        painter.setPen(withAlpha(colour, opacity));
        const double h = QFontMetricsF(font).height();
        painter.drawText(QRectF(drawn.left() + padding, y, sw - 2 * padding, h),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        y += h + lineGap;
    };
    if (sw > 80 && sh > 34) {
        line(MappingTexts::rectLine(mapping.rect), 8, true, 0.4);
    }
    if (sw > 100 && placeholder && sh > 50) {
        line(source->placeholderStyle ? displayLabel(*source->placeholderStyle)
                                      : QStringLiteral("Placeholder"),
             7, false, 0.35);
    }
    if (source != nullptr && sw > 120 && sh > 60) {
        line(QStringLiteral("%1\u00d7%2 %3").arg(source->pixelWidth).arg(source->pixelHeight)
                 .arg(MappingTexts::typeWord(source->type)),
             7, true, 0.3);
    }
}

void CanvasEditorArea::paintHandles(QPainter& painter, const QRectF& drawn) const {
    using namespace CanvasEditorHandles;
    for (HandlePosition handle : kAll) {
        const QPointF c = point(handle, drawn);
        if (!QRectF(rect()).adjusted(-kHandleSize, -kHandleSize, kHandleSize, kHandleSize).contains(c)) {
            continue;
        }
        if (isCorner(handle)) {
            const QRectF knob(c.x() - kHandleSize / 2, c.y() - kHandleSize / 2, kHandleSize, kHandleSize);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 128));
            painter.drawRoundedRect(knob.translated(0, 1).adjusted(-1, -1, 1, 1), 3, 3);
            painter.setBrush(Qt::white);
            painter.drawRoundedRect(knob, 2, 2);
        } else {
            const double s = kHandleSize - 2;
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(255, 255, 255, 179));
            painter.drawRoundedRect(QRectF(c.x() - s / 2, c.y() - s / 2, s, s), 1.5, 1.5);
        }
    }
}

void CanvasEditorArea::paintGuides(QPainter& painter) const {
    if (guides_.isEmpty()) {
        return;
    }
    const CanvasEditorMetrics& m = metrics_;
    const QColor colour = withAlpha(DarkTheme::accent(), 0.6);
    QPen dashed(colour, 1, Qt::CustomDashLine);
    dashed.setDashPattern({4, 3});
    const QFont font = monospaced(8, QFont::Bold);
    painter.setFont(font);
    const QFontMetricsF fm(font);
    const QRectF view = visiblePart(QRectF(rect()), size());
    for (qint64 g : guides_.vertical) {
        const double x = m.viewX(static_cast<double>(g));
        if (x < view.left() || x > view.right()) {
            continue;
        }
        painter.setPen(dashed);
        painter.drawLine(QPointF(x, std::max(m.offsetY, view.top())),
                         QPointF(x, std::min(m.offsetY + m.scaledH, view.bottom())));
        painter.setPen(colour);
        const QString text = QString::number(g);
        const double w = fm.horizontalAdvance(text);
        painter.drawText(QRectF(x - w / 2 - 2, m.offsetY - 8 - fm.height(), w + 4, fm.height()),
                         Qt::AlignCenter, text);
    }
    for (qint64 g : guides_.horizontal) {
        const double y = m.viewY(static_cast<double>(g));
        if (y < view.top() || y > view.bottom()) {
            continue;
        }
        painter.setPen(dashed);
        painter.drawLine(QPointF(std::max(m.offsetX, view.left()), y),
                         QPointF(std::min(m.offsetX + m.scaledW, view.right()), y));
        painter.setPen(colour);
        const QString text = QString::number(g);
        const double w = fm.horizontalAdvance(text);
        painter.drawText(QRectF(m.offsetX - 4 - w - 2, y - fm.height() / 2, w + 2, fm.height()),
                         Qt::AlignRight | Qt::AlignVCenter, text);
    }
}

void CanvasEditorArea::paintCanvasLabel(QPainter& painter) const {
    const QString text = QStringLiteral("%1 \u2014 %2\u00d7%3")
                             .arg(canvas_->name)
                             .arg(canvas_->pixelWidth)
                             .arg(canvas_->pixelHeight);
    const QFont font = monospaced(9, QFont::Medium);
    const QFontMetricsF fm(font);
    const QRectF box(metrics_.offsetX + metrics_.scaledW - 170, metrics_.offsetY + metrics_.scaledH - 24,
                     fm.horizontalAdvance(text) + 12, fm.height() + 6);
    if (!QRectF(rect()).intersects(box)) {
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 128));
    painter.drawRoundedRect(box, 4, 4);
    painter.setFont(font);
    painter.setPen(DarkTheme::white(0.25));
    painter.drawText(box, Qt::AlignCenter, text);
}

}  // namespace tavorin

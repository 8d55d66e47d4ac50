/*
 * Turns pointer, wheel and key input for the canvas editor into CanvasEditorOutcome values:
 * transactions to commit, a command for the widget, regions to repaint, a cursor and flags for
 * signals. The controller never writes the project itself. load keeps copies of the current
 * canvas, its mappings, all sources and the wall-split segments, recomputes the view metrics and
 * drops selected ids that are gone. A gesture runs press, then move, then release or
 * cancelGesture: press picks pan, handle, body or rubber band; a move past a small distance turns
 * the press into a drag; and endGesture resets the fields the gesture shares. Moves are drawn as
 * an offset and written once on release, while resizes are written on each step under one merge
 * key. sceneRevision_ goes up whenever what is drawn changes.
 */
#include "views/canvas_editor_controller.h"

#include "store/record_lookup.h"
#include "views/canvas_editor_layout.h"
#include "views/canvas_editor_pixel_math.h"

#include <QKeySequence>

#include <algorithm>
#include <cmath>

namespace tavorin {

namespace {

// A press on a body or on empty canvas becomes a move or rubber band only after the pointer
// travels this far from the press point, so a plain click never writes; a handle needs less.
constexpr double kBodyDragDistance = 2;    // view points
constexpr double kHandleDragDistance = 1;  // view points
// Used by recomputeMetrics to limit the pan.
constexpr double kPanMargin = 40;          // view points of a panned canvas that stay in view

double distance(const QPointF& a) {
    return std::hypot(a.x(), a.y());
}

QString moveName(qsizetype count) {
    return count > 1 ? QStringLiteral("Move Mappings") : QStringLiteral("Move Mapping");
}

enum class KeyCommand { none, copy, paste, duplicate, selectAll, fit, fullSize, zoomIn, zoomOut };

// Whether the key is one of the platform's bindings for a standard command, as
// QKeyEvent::matches decides it.
bool matches(const CanvasEditorKey& key, QKeySequence::StandardKey standard) {
    // The keypad and group-switch modifiers are removed first, so a keypad key matches the same
    // binding as its main-keyboard counterpart.
    const int pressed = (key.modifiers | key.key) & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    return QKeySequence::keyBindings(standard).contains(QKeySequence(pressed));
}

KeyCommand keyCommand(const CanvasEditorKey& key) {
    // Platform bindings for copy, paste and select all are checked first; the other commands need
    // Ctrl without Alt or Meta.
    if (matches(key, QKeySequence::Copy)) {
        return KeyCommand::copy;
    }
    if (matches(key, QKeySequence::Paste)) {
        return KeyCommand::paste;
    }
    if (matches(key, QKeySequence::SelectAll)) {
        return KeyCommand::selectAll;
    }
    const Qt::KeyboardModifiers mods = key.modifiers & ~Qt::KeypadModifier;
    if (!(mods & Qt::ControlModifier) || (mods & (Qt::AltModifier | Qt::MetaModifier))) {
        return KeyCommand::none;
    }
    const bool shift = mods & Qt::ShiftModifier;
    switch (key.key) {
    // D, 0 and 1 reject Shift, but zoom in and zoom out accept it, so Ctrl with = or + and Ctrl
    // with - or _ zoom whether or not Shift is held.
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

// Folds a later outcome into this one. Transactions are appended after the earlier ones, repaint
// regions are united and flags are ORed. A command or cursor is replaced only when the later
// outcome sets one. accepted is ANDed, so a combined outcome is accepted only if each part was.
void CanvasEditorOutcome::merge(const CanvasEditorOutcome& later) {
    transactions += later.transactions;
    if (later.command != Command::none) {
        command = later.command;
        commandIds = later.commandIds;
    }
    repaint += later.repaint;
    repaintAll = repaintAll || later.repaintAll;
    if (later.cursor != Cursor::keep) {
        cursor = later.cursor;
        cursorShape = later.cursorShape;
    }
    selectionChanged = selectionChanged || later.selectionChanged;
    editorStateChanged = editorStateChanged || later.editorStateChanged;
    gestureEnded = gestureEnded || later.gestureEnded;
    accepted = accepted && later.accepted;
}

namespace {

CanvasEditorOutcome cursorOutcome(CanvasEditorOutcome::Cursor cursor,
                                  Qt::CursorShape shape = Qt::ArrowCursor) {
    CanvasEditorOutcome out;
    out.cursor = cursor;
    out.cursorShape = shape;
    return out;
}

CanvasEditorOutcome stateOutcome(bool repaintAll) {
    CanvasEditorOutcome out;
    out.repaintAll = repaintAll;
    out.editorStateChanged = true;
    return out;
}

}  // namespace

// ---- records, selection, framing ----

CanvasEditorOutcome CanvasEditorController::setCanvas(const QUuid& canvasId,
                                                      const Project& project) {
    Outcome out;
    // Only a real switch of canvas resets zoom to fit and clears the selection; reloading the same
    // canvas keeps both.
    if (canvasId != canvasId_) {
        canvasId_ = canvasId;
        zoom_.fit();
        out.merge(setSelectedMappingId({}));
    }
    out.merge(load(project));
    return out;
}

CanvasEditorOutcome CanvasEditorController::load(const Project& project) {
    // Everything cached from the previous project is dropped, including the snap targets, which
    // are rebuilt on next use. When the canvas is not found, canvas_ stays empty and no mappings
    // or segments load, but sources are still read from the whole project.
    ++sceneRevision_;
    canvas_.reset();
    mappings_.clear();
    sources_.clear();
    segments_.clear();
    targets_.reset();
    if (const Canvas* canvas = findById(project.canvases, canvasId_)) {
        canvas_ = *canvas;
        for (const Mapping& m : project.mappings) {
            if (m.canvasId == canvasId_) {
                mappings_.append(m);
            }
        }
        loadSegments(project);
    }
    for (const Source& s : project.sources) {
        sources_.insert(s.id, s);
    }
    Outcome out;
    // Selected ids whose mappings are gone are dropped, but only between gestures; during a drag
    // the selection is left as it was.
    if (gesture_ == Gesture::none) {
        QList<QUuid> kept;
        for (const QUuid& id : selection_) {
            if (findById(mappings_, id) != nullptr) {
                kept.append(id);
            }
        }
        if (kept != selection_) {
            out.merge(setSelection(kept));
        }
    }
    // Metrics are recomputed after the mappings load because they are computed from them.
    recomputeMetrics();
    out.merge(stateOutcome(true));
    return out;
}

CanvasEditorOutcome CanvasEditorController::setSize(const QSize& size) {
    // The pan limits depend on the view size, so metrics and clamping are redone; the outcome is
    // empty.
    size_ = size;
    recomputeMetrics();
    return {};
}

const Mapping* CanvasEditorController::selectedMapping() const {
    // Null when the id is empty or belongs to no mapping of this canvas.
    return selectedId_.isNull() ? nullptr : findById(mappings_, selectedId_);
}

QList<Mapping> CanvasEditorController::selectedMappings() const {
    // Returned in drawing order, not selection order, and only for mappings loaded for this
    // canvas.
    QList<Mapping> selected;
    for (const Mapping& m : mappings_) {
        if (selection_.contains(m.id)) {
            selected.append(m);
        }
    }
    return selected;
}

QList<QUuid> CanvasEditorController::selectedIds() const {
    // Ids of selected mappings on this canvas, in drawing order. The commands use these rather
    // than selection_, which may hold ids not found here.
    QList<QUuid> ids;
    for (const Mapping& m : selectedMappings()) {
        ids.append(m.id);
    }
    return ids;
}

const Source* CanvasEditorController::sourceFor(const Mapping& mapping) const {
    const auto it = sources_.constFind(mapping.sourceId);
    return it == sources_.cend() ? nullptr : &*it;
}

CanvasEditorOutcome CanvasEditorController::setSelectedMappingId(const QUuid& id) {
    return setSelection(id.isNull() ? QList<QUuid>{} : QList<QUuid>{id});
}

CanvasEditorOutcome CanvasEditorController::setSelection(const QList<QUuid>& ids) {
    // Null and repeated ids are dropped, keeping first occurrences: [a, null, b, a] becomes [a,
    // b], with b as selectedId_. An unchanged selection returns an empty outcome, so no
    // selectionChanged is reported.
    QList<QUuid> unique;
    for (const QUuid& id : ids) {
        if (!id.isNull() && !unique.contains(id)) {
            unique.append(id);
        }
    }
    if (unique == selection_) {
        return {};
    }
    selection_ = unique;
    selectedId_ = selection_.isEmpty() ? QUuid() : selection_.last();
    ++sceneRevision_;
    Outcome out = stateOutcome(true);
    out.selectionChanged = true;
    return out;
}

CanvasEditorOutcome CanvasEditorController::selectAll() {
    QList<QUuid> ids;
    // Drawing order, so the topmost mapping becomes the one selected last.
    for (const Mapping& m : mappings_) {
        ids.append(m.id);
    }
    return setSelection(ids);
}

void CanvasEditorController::recomputeMetrics() {
    ++sceneRevision_;
    // With no canvas, metrics are computed for a default-constructed Canvas.
    const Canvas canvas = canvas_.value_or(Canvas{});
    const double width = size_.width();
    const double height = size_.height();
    metrics_ = CanvasEditorMetrics::compute(width, height, canvas, mappings_, zoom_);
    // When the canvas can be panned, each pan axis is clamped to ±((scaled size + view size) / 2 −
    // kPanMargin), never below zero: a canvas 2000 points wide in an 800-point view allows panX
    // from −1360 to 1360. Metrics are computed again only if clamping changed the zoom, because
    // the pan feeds them.
    if (zoom_.isPannable()) {
        const double limitX = std::max(0.0, (metrics_.scaledW + width) / 2 - kPanMargin);
        const double limitY = std::max(0.0, (metrics_.scaledH + height) / 2 - kPanMargin);
        const CanvasZoom clamped{zoom_.zoomScale, false, std::clamp(zoom_.panX, -limitX, limitX),
                                 std::clamp(zoom_.panY, -limitY, limitY)};
        if (!(clamped == zoom_)) {
            zoom_ = clamped;
            metrics_ = CanvasEditorMetrics::compute(width, height, canvas, mappings_, zoom_);
        }
    }
}

CanvasEditorOutcome CanvasEditorController::zoomChanged() {
    recomputeMetrics();
    return stateOutcome(true);
}

CanvasEditorOutcome CanvasEditorController::setShowGrid(bool on) {
    // Grid and segment toggles change the drawing, so they count a revision and repaint
    // everything. The snapping toggle below asks for no repaint.
    showGrid_ = on;
    ++sceneRevision_;
    return stateOutcome(true);
}

CanvasEditorOutcome CanvasEditorController::setShowSegments(bool on) {
    showSegments_ = on;
    ++sceneRevision_;
    return stateOutcome(true);
}

void CanvasEditorController::loadSegments(const Project& project) {
    for (const WallSplit& split : project.splits) {
        if (split.canvasId != canvasId_) {
            continue;
        }
        // Each segment of this canvas's splits is kept with its output's label, or "Unknown
        // Output" when that output is not in the project.
        for (const SplitSegment& segment : split.segments) {
            const Output* output = findById(project.outputs, segment.outputId);
            segments_.append({segment.rect, output != nullptr ? output->label()
                                                              : QStringLiteral("Unknown Output")});
        }
    }
}

CanvasEditorOutcome CanvasEditorController::setSnapEnabled(bool on) {
    snapEnabled_ = on;
    return stateOutcome(false);
}

CanvasEditorOutcome CanvasEditorController::fitCanvas() {
    zoom_.fit();
    return zoomChanged();
}

CanvasEditorOutcome CanvasEditorController::showAllObjects() {
    zoom_.showEverything();
    return zoomChanged();
}

CanvasEditorOutcome CanvasEditorController::setZoomScale(double scale) {
    zoom_.setFixed(scale);
    return zoomChanged();
}

CanvasEditorOutcome CanvasEditorController::adjustZoom(double delta) {
    zoom_.adjust(delta);
    return zoomChanged();
}

// ---- geometry ----

const SnapTargets& CanvasEditorController::targets() {
    // Snap targets are cached and rebuilt when load dropped them or when the set of mappings left
    // out differs. The dragged mappings are left out so they do not snap to themselves.
    if (!targets_ || targetsExclude_ != gestureExcluded_) {
        targets_ =
            SnapTargets::makeWithout(canvas_.value_or(Canvas{}), mappings_, gestureExcluded_);
        targetsExclude_ = gestureExcluded_;
    }
    return *targets_;
}

qint64 CanvasEditorController::snapThreshold() const {
    // The threshold is picked from the current scale, so it follows the zoom.
    return CanvasEditorSnapping::thresholdAt(metrics_.scale);
}

QRectF CanvasEditorController::drawnRect(const Mapping& mapping) const {
    return metrics_.viewRect(mapping.rect);
}

QRectF CanvasEditorController::shownRect(const Mapping& mapping) const {
    // Unlike drawnRect, this adds the live drag offset to mappings being moved and enforces a
    // minimum drawn size, so a tiny mapping can still be seen and hit. Hit tests use shownRect;
    // handle hits use drawnRect.
    QRectF r = drawnRect(mapping);
    if (gesture_ == Gesture::movingBody && gestureExcluded_.contains(mapping.id)) {
        r.translate(dragOffset_);
    }
    r.setWidth(std::max(r.width(), CanvasEditorLayout::kMinimumDrawn));
    r.setHeight(std::max(r.height(), CanvasEditorLayout::kMinimumDrawn));
    return r;
}

QRect CanvasEditorController::mappingRepaintBox(const Mapping& mapping) const {
    return CanvasEditorLayout::repaintBox(shownRect(mapping), size_);
}

QRegion CanvasEditorController::guideRegion(const SnapGuides& guides) const {
    QRegion region;
    for (const CanvasEditorLayout::GuideMark& mark :
         CanvasEditorLayout::guideMarks(guides, metrics_, size_)) {
        // Each guide's line and label get their own repaint box.
        region += CanvasEditorLayout::repaintBox(
            QRectF(mark.line.p1(), mark.line.p2()).normalized(), size_);
        region += CanvasEditorLayout::repaintBox(mark.label, size_);
    }
    return region;
}

std::optional<Mapping> CanvasEditorController::hitTest(const QPointF& at) const {
    // The last mapping in drawing order is drawn on top, so the search runs backward.
    for (qint64 i = mappings_.size() - 1; i >= 0; --i) {
        if (shownRect(mappings_[i]).contains(at)) {
            return mappings_[i];
        }
    }
    return std::nullopt;
}

QRegion CanvasEditorController::movingRegion() const {
    QRegion region;
    for (const Mapping& m : mappings_) {
        if (gestureExcluded_.contains(m.id)) {
            region += mappingRepaintBox(m);
        }
    }
    return region;
}

PixelRect CanvasEditorController::proposedMove(const QPointF& translation) const {
    // View points become whole canvas pixels at the current scale. The result is originalRect_
    // (the union of the dragged selection) shifted by them, with its size unchanged.
    const qint64 dx = PixelMath::roundedPixels(translation.x(), metrics_.scale);
    const qint64 dy = PixelMath::roundedPixels(translation.y(), metrics_.scale);
    using PixelMath::Wide;
    return {PixelMath::clamp(Wide(originalRect_.x) + dx),
            PixelMath::clamp(Wide(originalRect_.y) + dy), originalRect_.w, originalRect_.h};
}

// ---- pointer ----

CanvasEditorOutcome CanvasEditorController::press(const CanvasEditorPointer& pointer) {
    Outcome out;
    const QPointF at = pointer.at;
    // The press point anchors every later translation, pan and rubber band.
    pressAt_ = at;
    altHeld_ = pointer.modifiers.testFlag(Qt::AltModifier);
    // The middle button, or the left button while Space is held, always pans; panStart_ keeps the
    // starting pan so Escape can restore it.
    if (pointer.button == Qt::MiddleButton || (pointer.button == Qt::LeftButton && spaceHeld_)) {
        gesture_ = Gesture::panning;
        panStart_ = QPointF(zoom_.panX, zoom_.panY);
        return cursorOutcome(Outcome::Cursor::set, Qt::ClosedHandCursor);
    }
    if (pointer.button != Qt::LeftButton) {
        return out;
    }
    const bool toggle = pointer.modifiers & (Qt::ShiftModifier | Qt::ControlModifier);
    // Handles are tried only with exactly one mapping selected and no Shift or Ctrl. They are
    // tried before the hit test, so a handle wins over a mapping drawn above it. Nothing is
    // written until the pointer moves.
    if (const Mapping* selected = selectedMapping();
        selected != nullptr && !toggle && selection_.size() == 1) {
        if (const auto handle = CanvasEditorHandles::hit(at, drawnRect(*selected))) {
            gesture_ = Gesture::pressedHandle;
            activeHandle_ = handle;
            gestureMappingId_ = selected->id;
            gestureExcluded_ = {selected->id};
            originalRect_ = selected->rect;
            return out;
        }
    }
    if (const std::optional<Mapping> hit = hitTest(at)) {
        pressOnMapping(*hit, toggle, out);
        return out;
    }
    // A plain press on empty canvas clears the selection; with Shift or Ctrl the selection is
    // kept. bandBase_ records it for the band and for Escape.
    if (!toggle) {
        out.merge(setSelection({}));
    }
    bandBase_ = selection_;
    bandRect_ = QRectF();
    gesture_ = Gesture::pressedBand;
    return out;
}

// A plain press selects the mapping, or keeps the selection it belongs to so the whole
// selection can be dragged; Shift or Ctrl adds it, or takes it away when it was selected.
void CanvasEditorController::pressOnMapping(const Mapping& hit, bool toggle, Outcome& out) {
    // collapseOnClick_ marks a plain press on a member of a larger selection. The whole selection
    // stays for a drag, and a release without a drag narrows the selection to this mapping.
    collapseOnClick_ = false;
    if (toggle && isSelected(hit.id)) {
        QList<QUuid> rest = selection_;
        rest.removeAll(hit.id);
        out.merge(setSelection(rest));
        // Taking a mapping away starts no gesture, so a drag after it does nothing.
        return;
    }
    if (toggle) {
        out.merge(setSelection(selection_ + QList<QUuid>{hit.id}));
    } else if (isSelected(hit.id) && selection_.size() > 1) {
        collapseOnClick_ = true;
    } else {
        out.merge(setSelectedMappingId(hit.id));
    }
    gesture_ = Gesture::pressedBody;
    gestureMappingId_ = hit.id;
    // The gesture records every selected mapping, including one just added. Their ids are left out
    // of the snap targets, their rects are kept for the final write, and their union is what
    // snaps.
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

CanvasEditorOutcome CanvasEditorController::move(const CanvasEditorPointer& pointer) {
    Outcome out;
    altHeld_ = pointer.modifiers.testFlag(Qt::AltModifier);
    // The translation is always measured from the press point, not from the previous move.
    const QPointF translation = pointer.at - pressAt_;
    switch (gesture_) {
    case Gesture::none: hover(pointer.at, out); break;
    case Gesture::panning: pan(pointer.at, out); break;
    case Gesture::pressedBody:
        if (distance(translation) >= kBodyDragDistance) {
            gesture_ = Gesture::movingBody;
            moveBody(translation, out);
        }
        break;
    case Gesture::movingBody: moveBody(translation, out); break;
    case Gesture::pressedHandle:
        if (distance(translation) >= kHandleDragDistance) {
            gesture_ = Gesture::resizing;
            // Each resize drag gets a fresh merge key, so all its steps become one undo step and
            // the next drag starts a new one.
            resizeKey_ = QStringLiteral("resize-%1").arg(++gestureSerial_);
            resizeStep(translation, out);
        }
        break;
    case Gesture::resizing: resizeStep(translation, out); break;
    case Gesture::pressedBand:
        if (distance(translation) >= kBodyDragDistance) {
            gesture_ = Gesture::banding;
            band(pointer.at, out);
        }
        break;
    case Gesture::banding: band(pointer.at, out); break;
    }
    return out;
}

CanvasEditorOutcome CanvasEditorController::release(const CanvasEditorPointer& pointer) {
    Outcome out;
    const QPointF translation = pointer.at - pressAt_;
    altHeld_ = pointer.modifiers.testFlag(Qt::AltModifier);
    const Gesture ended = gesture_;
    // A moved body is written here, once; a press on a body or handle that never became a drag
    // writes nothing.
    if (ended == Gesture::movingBody) {
        finishBody(translation, out);
    }
    gesture_ = Gesture::none;
    // A click without a drag on a member of a multi-selection narrows the selection to that
    // mapping.
    if (ended == Gesture::pressedBody && collapseOnClick_) {
        out.merge(setSelectedMappingId(gestureMappingId_));
    }
    // The old guides are queued for repaint before endGesture clears them.
    out.repaint += guideRegion(guides_);
    endGesture();
    if (ended == Gesture::panning) {
        // After a pan the open hand stays while Space is still held.
        out.merge(cursorOutcome(spaceHeld_ ? Outcome::Cursor::set : Outcome::Cursor::unset,
                                Qt::OpenHandCursor));
    }
    if (ended == Gesture::movingBody || ended == Gesture::resizing || ended == Gesture::banding) {
        out.repaintAll = true;
    }
    hover(pointer.at, out);
    // Reported for any gesture, even a press that never became a drag.
    out.gestureEnded = ended != Gesture::none;
    return out;
}

void CanvasEditorController::endGesture() {
    // Resets every field a gesture shares; both release and cancelGesture call it.
    ++sceneRevision_;
    activeHandle_.reset();
    dragOffset_ = {};
    guides_ = {};
    gestureMappingId_ = {};
    gestureExcluded_.clear();
    originalRects_.clear();
    collapseOnClick_ = false;
    bandRect_ = {};
}

// Escape during a gesture puts everything back as it was before the press: a moved selection
// where it was, a resized mapping at its old rectangle (the drag's undo step goes with it), the
// selection a rubber band began with, the pan the canvas had.
CanvasEditorOutcome CanvasEditorController::cancelGesture() {
    Outcome out;
    out.repaintAll = true;
    out.gestureEnded = true;
    switch (gesture_) {
    // With no gesture, an empty outcome is returned instead of the full-repaint one built above.
    case Gesture::none: return {};
    case Gesture::resizing:
        // The original rectangle is written under the drag's merge key, so it folds into the
        // drag's undo step. A body move needs no write because it has written nothing yet;
        // clearing the offset in endGesture puts it back.
        out.transactions.append(rectsTransaction({{gestureMappingId_, originalRect_}},
                                                 QStringLiteral("Resize Mapping"), resizeKey_));
        break;
    case Gesture::pressedBand:
    case Gesture::banding: out.merge(setSelection(bandBase_)); break;
    case Gesture::panning:
        zoom_.panX = panStart_.x();
        zoom_.panY = panStart_.y();
        out.merge(zoomChanged());
        out.merge(cursorOutcome(spaceHeld_ ? Outcome::Cursor::set : Outcome::Cursor::unset,
                                Qt::OpenHandCursor));
        break;
    default: break;
    }
    gesture_ = Gesture::none;
    endGesture();
    return out;
}

// The rubber band selects what it touches, added to what was selected when it began.
void CanvasEditorController::band(const QPointF& to, Outcome& out) {
    // The band is rebuilt from bandBase_ on each move, so mappings leave the selection again when
    // the band shrinks off them. New mappings join after the base, in drawing order.
    bandRect_ = QRectF(pressAt_, to).normalized();
    QList<QUuid> ids = bandBase_;
    for (const Mapping& m : mappings_) {
        if (!ids.contains(m.id) && shownRect(m).intersects(bandRect_)) {
            ids.append(m.id);
        }
    }
    out.merge(setSelection(ids));
    out.repaintAll = true;
}

// The selection moves as one: its union snaps, and every mapping follows by the same distance.
void CanvasEditorController::moveBody(const QPointF& translation, Outcome& out) {
    if (originalRects_.isEmpty()) {
        return;
    }
    // Without snapping, the drawn offset is the raw pointer translation. With snapping, the
    // snapped union's pixel delta is scaled back to view points.
    QPointF offset = translation;
    SnapGuides guides;
    if (snapping()) {
        const SnapResult snapped = CanvasEditorSnapping::snapPosition(proposedMove(translation),
                                                                      targets(), snapThreshold());
        offset = QPointF(metrics_.scale * static_cast<double>(snapped.rect.x - originalRect_.x),
                         metrics_.scale * static_cast<double>(snapped.rect.y - originalRect_.y));
        guides = snapped.guides;
    }
    // Nothing is repainted when neither the offset nor the guides changed. Otherwise the old and
    // new positions of both the moving mappings and the guides are repainted.
    if (offset == dragOffset_ && guides == guides_) {
        return;
    }
    out.repaint += movingRegion() + guideRegion(guides_);
    dragOffset_ = offset;
    guides_ = std::move(guides);
    out.repaint += movingRegion() + guideRegion(guides_);
}

void CanvasEditorController::finishBody(const QPointF& translation, Outcome& out) {
    // The final position is recomputed from the release point and snapped again, not taken from
    // dragOffset_. Every original rect moves by the union's delta: a union at x 100 snapped to 0
    // moves each mapping 100 pixels left. There is no merge key, so the move is its own undo step.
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
    out.transactions.append(rectsTransaction(moved, moveName(moved.size())));
}

void CanvasEditorController::resizeStep(const QPointF& translation, Outcome& out) {
    if (!activeHandle_) {
        return;
    }
    const qint64 dx = PixelMath::roundedPixels(translation.x(), metrics_.scale);
    const qint64 dy = PixelMath::roundedPixels(translation.y(), metrics_.scale);
    // Each step resizes from the rectangle at press time, so rounding does not build up over the
    // drag.
    PixelRect next = CanvasEditorHandles::resized(originalRect_, *activeHandle_, dx, dy);
    SnapGuides guides;
    if (snapping()) {
        SnapResult snapped =
            CanvasEditorSnapping::snapEdges(next, *activeHandle_, targets(), snapThreshold());
        next = snapped.rect;
        guides = std::move(snapped.guides);
    }
    // Only the guides' repaint is queued here; the step's rectangle goes out as a transaction
    // under the drag's merge key.
    if (!(guides == guides_)) {
        out.repaint += guideRegion(guides_) + guideRegion(guides);
        guides_ = std::move(guides);
    }
    out.transactions.append(rectsTransaction({{gestureMappingId_, next}},
                                             QStringLiteral("Resize Mapping"), resizeKey_));
}

void CanvasEditorController::pan(const QPointF& to, Outcome& out) {
    // Panning a canvas that cannot be panned does nothing, though the gesture still lasts until
    // release.
    if (!zoom_.isPannable()) {
        return;
    }
    const QPointF moved = panStart_ + (to - pressAt_);
    zoom_.panX = moved.x();
    zoom_.panY = moved.y();
    out.merge(zoomChanged());
}

void CanvasEditorController::hover(const QPointF& at, Outcome& out) {
    // The cursor is touched only when exactly one mapping is selected: it shows the handle's
    // resize cursor, the open hand while Space is held, or otherwise is unset.
    if (const Mapping* selected = selectedMapping();
        selected != nullptr && selection_.size() == 1) {
        if (const auto handle = CanvasEditorHandles::hit(at, drawnRect(*selected))) {
            out.merge(cursorOutcome(Outcome::Cursor::set, CanvasEditorHandles::cursor(*handle)));
        } else if (spaceHeld_) {
            out.merge(cursorOutcome(Outcome::Cursor::set, Qt::OpenHandCursor));
        } else {
            out.merge(cursorOutcome(Outcome::Cursor::unset));
        }
    }
    // Hover counts only inside the area. When the hovered mapping changes, both the old and the
    // new one are repainted.
    const bool inside = QRect(QPoint(0, 0), size_).contains(at.toPoint());
    const std::optional<Mapping> hit = inside ? hitTest(at) : std::nullopt;
    const QUuid hovered = hit ? hit->id : QUuid();
    if (hovered == hoveredId_) {
        return;
    }
    for (const Mapping& m : mappings_) {
        if (m.id == hoveredId_ || m.id == hovered) {
            out.repaint += mappingRepaintBox(m);
        }
    }
    hoveredId_ = hovered;
}

CanvasEditorOutcome CanvasEditorController::leave() {
    Outcome out;
    // A point far outside the area clears the hover; this is skipped during a gesture.
    if (gesture_ == Gesture::none) {
        hover(QPointF(-1e6, -1e6), out);
    }
    return out;
}

CanvasEditorOutcome CanvasEditorController::wheel(const QPointF& at, double notches,
                                                  Qt::KeyboardModifiers modifiers) {
    // Without Ctrl, or without a canvas, the wheel is marked not accepted. Zero notches are
    // accepted and ignored.
    if (!(modifiers & Qt::ControlModifier) || !canvas_) {
        Outcome ignored;
        ignored.accepted = false;
        return ignored;
    }
    if (notches == 0) {
        return {};
    }
    const double canvasX = metrics_.canvasX(at.x());
    const double canvasY = metrics_.canvasY(at.y());
    // The starting scale is 1.0 when showing all or when no fixed scale is set. Each notch
    // multiplies it by 1.25 within the zoom limits: 1.0 with two notches gives 1.5625, and one
    // notch back gives 0.8.
    const double current = zoom_.showAll || zoom_.zoomScale == 0 ? 1.0 : zoom_.zoomScale;
    const double next =
        std::clamp(current * std::pow(1.25, notches), CanvasZoom::kMinimum, CanvasZoom::kMaximum);
    zoom_.setFixed(next);
    recomputeMetrics();
    // The canvas point under the pointer is taken before the change. After the metrics are
    // recomputed at the new scale, the pan is set from the gap between the pointer and where that
    // point is now drawn. zoomChanged then recomputes and clamps.
    zoom_.panX = at.x() - metrics_.viewX(canvasX);
    zoom_.panY = at.y() - metrics_.viewY(canvasY);
    return zoomChanged();
}

// ---- keys ----

bool CanvasEditorController::wantsKey(const CanvasEditorKey& key) const {
    // Claims the shortcut keys, and claims Escape only while there is a selection to clear or a
    // gesture to cancel.
    return keyCommand(key) != KeyCommand::none ||
           (key.key == Qt::Key_Escape && (!selection_.isEmpty() || gesture_ != Gesture::none));
}

CanvasEditorOutcome CanvasEditorController::shortcut(const CanvasEditorKey& key) {
    switch (keyCommand(key)) {
    case KeyCommand::none: break;
    case KeyCommand::copy: return copySelection();
    case KeyCommand::paste: return paste();
    case KeyCommand::duplicate: return duplicateSelection();
    case KeyCommand::selectAll: return selectAll();
    case KeyCommand::fit: return fitCanvas();
    case KeyCommand::fullSize: return setZoomScale(1.0);
    case KeyCommand::zoomIn: return adjustZoom(CanvasZoom::kStep);
    case KeyCommand::zoomOut: return adjustZoom(-CanvasZoom::kStep);
    }
    // Not one of the shortcuts: marked not accepted so that keyPress tries its own keys.
    Outcome notOurs;
    notOurs.accepted = false;
    return notOurs;
}

CanvasEditorOutcome CanvasEditorController::keyPress(const CanvasEditorKey& key) {
    if (Outcome out = shortcut(key); out.accepted) {
        return out;
    }
    // Shift makes an arrow key nudge 10 pixels instead of 1.
    const qint64 step = key.modifiers & Qt::ShiftModifier ? 10 : 1;
    switch (key.key) {
    case Qt::Key_Left: return nudge(-step, 0, key.autoRepeat);
    case Qt::Key_Right: return nudge(step, 0, key.autoRepeat);
    case Qt::Key_Up: return nudge(0, -step, key.autoRepeat);
    case Qt::Key_Down: return nudge(0, step, key.autoRepeat);
    case Qt::Key_Delete:
    case Qt::Key_Backspace: return removeSelected();
    // Escape clears the selection when idle and cancels the gesture during one.
    case Qt::Key_Escape: return gesture_ == Gesture::none ? setSelection({}) : cancelGesture();
    case Qt::Key_Space: return setSpaceHeld(true);
    default: {
        Outcome notOurs;
        notOurs.accepted = false;
        return notOurs;
    }
    }
}

CanvasEditorOutcome CanvasEditorController::setSpaceHeld(bool held) {
    spaceHeld_ = held;
    // Holding Space shows the open hand only when idle. Letting go unsets the cursor unless a pan
    // is under way, in which case the pan's release sets the cursor.
    if (held && gesture_ == Gesture::none) {
        return cursorOutcome(Outcome::Cursor::set, Qt::OpenHandCursor);
    }
    if (!held && gesture_ != Gesture::panning) {
        return cursorOutcome(Outcome::Cursor::unset);
    }
    return {};
}

// ---- edits ----

CanvasEditorOutcome::Transaction CanvasEditorController::rectsTransaction(
    const QHash<QUuid, PixelRect>& rects, const QString& action, const QString& mergeKey) {
    // The rectangles are copied into the change and applied to whichever mappings of the project
    // have those ids; ids no longer present are skipped.
    return {action, mergeKey, [rects](Project& project) {
                for (Mapping& m : project.mappings) {
                    if (const auto it = rects.constFind(m.id); it != rects.cend()) {
                        m.rect = *it;
                    }
                }
            }};
}

CanvasEditorOutcome CanvasEditorController::nudge(qint64 dx, qint64 dy, bool repeated) {
    const QList<Mapping> selected = selectedMappings();
    Outcome out;
    // Nothing is nudged during a gesture or without a selection.
    if (selected.isEmpty() || gesture_ != Gesture::none) {
        return out;
    }
    // A new press gets a fresh key and auto-repeats reuse it, so holding an arrow key is one undo
    // step: Shift+Right held moves 10 pixels per repeat, all in that one step.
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
    out.transactions.append(rectsTransaction(moved, moveName(moved.size()), nudgeKey_));
    return out;
}

CanvasEditorOutcome CanvasEditorController::removeSelected() {
    const QList<QUuid> ids = selectedIds();
    if (ids.isEmpty() || gesture_ != Gesture::none) {
        return {};
    }
    // Clears the selection and leaves the removal itself to the widget, through the remove command
    // carrying the ids.
    Outcome out = setSelection({});
    out.command = Outcome::Command::remove;
    out.commandIds = ids;
    return out;
}

CanvasEditorOutcome CanvasEditorController::copySelection() const {
    Outcome out;
    // Copying is allowed during a gesture; the command is set only when something is selected.
    out.commandIds = selectedIds();
    if (!out.commandIds.isEmpty()) {
        out.command = Outcome::Command::copy;
    }
    return out;
}

CanvasEditorOutcome CanvasEditorController::paste() const {
    Outcome out;
    // Paste and duplicate wait until no gesture is under way.
    if (canvas_ && gesture_ == Gesture::none) {
        out.command = Outcome::Command::paste;
    }
    return out;
}

CanvasEditorOutcome CanvasEditorController::duplicateSelection() const {
    Outcome out;
    out.commandIds = selectedIds();
    if (!out.commandIds.isEmpty() && gesture_ == Gesture::none) {
        out.command = Outcome::Command::duplicate;
    }
    return out;
}

CanvasEditorOutcome CanvasEditorController::align(CanvasEditorArrangement::Alignment alignment) {
    const QList<Mapping> selected = selectedMappings();
    if (selected.isEmpty() || !canvas_) {
        return {};
    }
    // One mapping aligns to the canvas; several align to their own union.
    if (selected.size() == 1) {
        Outcome out;
        out.transactions.append(rectsTransaction(
            {{selected.first().id,
              CanvasEditorArrangement::aligned(selected.first().rect, alignment, *canvas_)}},
            QStringLiteral("Align Mapping")));
        return out;
    }
    return rearrange(selected, QStringLiteral("Align Mappings"),
                     [alignment](const QList<PixelRect>& rects) {
                         return CanvasEditorArrangement::alignedAmong(rects, alignment);
                     });
}

CanvasEditorOutcome CanvasEditorController::distribute(bool horizontally) {
    return rearrange(selectedMappings(), QStringLiteral("Distribute Mappings"),
                     [horizontally](const QList<PixelRect>& rects) {
                         return CanvasEditorArrangement::distributed(rects, horizontally);
                     });
}

// Gives the mappings the rectangles `arrange` makes of theirs, in one undo step.
CanvasEditorOutcome CanvasEditorController::rearrange(
    const QList<Mapping>& mappings, const QString& action,
    const std::function<QList<PixelRect>(const QList<PixelRect>&)>& arrange) const {
    QList<PixelRect> rects;
    for (const Mapping& m : mappings) {
        rects.append(m.rect);
    }
    // arranged[i] is taken as the new rectangle of mappings[i], so `arrange` must return one
    // rectangle per input, in the same order, as alignedAmong and distributed do. For distribute,
    // fewer than three rectangles come back unchanged and are still sent as a transaction.
    const QList<PixelRect> arranged = arrange(rects);
    QHash<QUuid, PixelRect> moved;
    for (qsizetype i = 0; i < mappings.size(); ++i) {
        moved.insert(mappings[i].id, arranged[i]);
    }
    Outcome out;
    out.transactions.append(rectsTransaction(moved, action));
    return out;
}

CanvasEditorOutcome CanvasEditorController::place(CanvasEditorArrangement::Placement placement) {
    using CanvasEditorArrangement::Placement;
    if (!canvas_) {
        return {};
    }
    QHash<QUuid, PixelRect> placed;
    // Native size skips mappings without a source; the rest get their placed rectangles in one
    // transaction.
    for (const Mapping& m : selectedMappings()) {
        if (const std::optional<PixelRect> rect =
                CanvasEditorArrangement::placed(m.rect, placement, *canvas_, sourceFor(m))) {
            placed.insert(m.id, *rect);
        }
    }
    const QString name = placement == Placement::fill     ? QStringLiteral("Fill Canvas")
                         : placement == Placement::center ? QStringLiteral("Center on Canvas")
                                                          : QStringLiteral("Native Size");
    Outcome out;
    out.transactions.append(rectsTransaction(placed, name));
    return out;
}

CanvasEditorOutcome CanvasEditorController::reorder(CanvasEditorArrangement::Order order) {
    using CanvasEditorArrangement::Order;
    const QList<QUuid> ids = selectedIds();
    if (ids.isEmpty()) {
        return {};
    }
    const QString name = order == Order::toFront    ? QStringLiteral("Bring to Front")
                         : order == Order::forward  ? QStringLiteral("Bring Forward")
                         : order == Order::backward ? QStringLiteral("Send Backward")
                                                    : QStringLiteral("Send to Back");
    Outcome out;
    // The change reorders project.mappings, which holds every canvas, when the store applies it.
    // One id uses the single-mapping rules; several ids use the group rules.
    out.transactions.append({name, {}, [ids, order](Project& project) {
                                 if (ids.size() == 1) {
                                     CanvasEditorArrangement::reorder(project.mappings, ids.first(),
                                                                      order);
                                 } else {
                                     CanvasEditorArrangement::reorder(project.mappings, ids, order);
                                 }
                             }});
    return out;
}

}  // namespace tavorin

#include "views/canvas_editor_area.h"

#include "store/project_store.h"
#include "store/record_lookup.h"
#include "views/canvas_editor_palette.h"
#include "views/canvas_editor_pixel_math.h"
#include "views/canvas_editor_symbols.h"
#include "views/canvas_workspace_style.h"
#include "views/dark_theme.h"

#include <QFontDatabase>
#include <QKeyEvent>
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
    connect(&store_, &ProjectStore::projectChanged, this, &CanvasEditorArea::reload);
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
    if (!selectedId_.isNull() && selectedMapping() == nullptr && gesture_ == Gesture::none) {
        setSelectedMappingId({});
    }
    recomputeMetrics();
    update();
    emit editorStateChanged();
}

const Mapping* CanvasEditorArea::selectedMapping() const {
    return selectedId_.isNull() ? nullptr : findById(mappings_, selectedId_);
}

const Source* CanvasEditorArea::sourceFor(const Mapping& mapping) const {
    const auto it = sources_.constFind(mapping.sourceId);
    return it == sources_.cend() ? nullptr : &*it;
}

void CanvasEditorArea::setSelectedMappingId(const QUuid& id) {
    if (id == selectedId_) {
        return;
    }
    selectedId_ = id;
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
    if (!targets_ || targetsExclude_ != gestureMappingId_) {
        targets_ = SnapTargets::make(canvas_.value_or(Canvas{}), mappings_, gestureMappingId_);
        targetsExclude_ = gestureMappingId_;
    }
    return *targets_;
}

QRectF CanvasEditorArea::drawnRect(const Mapping& mapping) const {
    return metrics_.viewRect(mapping.rect);
}

QRectF CanvasEditorArea::shownRect(const Mapping& mapping) const {
    QRectF r = drawnRect(mapping);
    if (mapping.id == selectedId_ && gesture_ == Gesture::movingBody) {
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
    if (event->button() == Qt::MiddleButton || (event->button() == Qt::LeftButton && spaceHeld_)) {
        gesture_ = Gesture::panning;
        panStart_ = QPointF(zoom_.panX, zoom_.panY);
        setCursor(Qt::ClosedHandCursor);
        return;
    }
    if (event->button() != Qt::LeftButton) {
        return;
    }
    if (const Mapping* selected = selectedMapping()) {
        if (const auto handle = CanvasEditorHandles::hit(at, drawnRect(*selected))) {
            gesture_ = Gesture::pressedHandle;
            activeHandle_ = handle;
            gestureMappingId_ = selected->id;
            originalRect_ = selected->rect;
            return;
        }
    }
    const std::optional<Mapping> hit = hitTest(at);
    setSelectedMappingId(hit ? hit->id : QUuid());
    if (hit) {
        gesture_ = Gesture::pressedBody;
        gestureMappingId_ = hit->id;
        originalRect_ = hit->rect;
    }
}

void CanvasEditorArea::mouseMoveEvent(QMouseEvent* event) {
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
    }
}

void CanvasEditorArea::mouseReleaseEvent(QMouseEvent* event) {
    const QPointF translation = event->position() - pressAt_;
    const Gesture ended = gesture_;
    gesture_ = Gesture::none;
    if (ended == Gesture::movingBody) {
        gesture_ = Gesture::movingBody;  // keeps the moved rectangle shown until the commit
        finishBody(translation);
        gesture_ = Gesture::none;
    }
    const QRegion oldGuides = guideRegion(guides_);
    dropDragLayers();
    activeHandle_.reset();
    dragOffset_ = {};
    guides_ = {};
    gestureMappingId_ = {};
    if (ended == Gesture::panning) {
        unsetCursor();
    }
    update(oldGuides);
    if (ended == Gesture::movingBody || ended == Gesture::resizing) {
        update();
    }
    hover(event->position());
    if (ended != Gesture::none) {
        emit gestureEnded();
    }
}

PixelRect CanvasEditorArea::proposedMove(const QPointF& translation) const {
    const qint64 dx = PixelMath::roundedPixels(translation.x(), metrics_.scale);
    const qint64 dy = PixelMath::roundedPixels(translation.y(), metrics_.scale);
    using PixelMath::Wide;
    return {PixelMath::clamp(Wide(originalRect_.x) + dx), PixelMath::clamp(Wide(originalRect_.y) + dy),
            originalRect_.w, originalRect_.h};
}

void CanvasEditorArea::moveBody(const QPointF& translation) {
    const Mapping* moving = selectedMapping();
    if (moving == nullptr) {
        return;
    }
    QPointF offset = translation;
    SnapGuides guides;
    if (snapEnabled_) {
        const SnapResult snapped = CanvasEditorSnapping::snapPosition(proposedMove(translation), targets());
        offset = QPointF(metrics_.scale * static_cast<double>(snapped.rect.x - originalRect_.x),
                         metrics_.scale * static_cast<double>(snapped.rect.y - originalRect_.y));
        guides = snapped.guides;
    }
    if (offset == dragOffset_ && guides == guides_) {
        return;
    }
    QRegion dirty = QRegion(repaintRect(shownRect(*moving))) + guideRegion(guides_);
    dragOffset_ = offset;
    guides_ = std::move(guides);
    dirty += QRegion(repaintRect(shownRect(*moving))) + guideRegion(guides_);
    update(dirty);
}

void CanvasEditorArea::finishBody(const QPointF& translation) {
    PixelRect target = proposedMove(translation);
    if (snapEnabled_) {
        target = CanvasEditorSnapping::snapPosition(target, targets()).rect;
    }
    commitRect(gestureMappingId_, target, QStringLiteral("Move Mapping"));
}

void CanvasEditorArea::resizeStep(const QPointF& translation) {
    if (!activeHandle_) {
        return;
    }
    const qint64 dx = PixelMath::roundedPixels(translation.x(), metrics_.scale);
    const qint64 dy = PixelMath::roundedPixels(translation.y(), metrics_.scale);
    PixelRect next = CanvasEditorHandles::resized(originalRect_, *activeHandle_, dx, dy);
    SnapGuides guides;
    if (snapEnabled_) {
        SnapResult snapped = CanvasEditorSnapping::snapEdges(next, *activeHandle_, targets());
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
    store_.transact(action, [&](Project& project) {
        if (const qsizetype index = indexOfId(project.mappings, mappingId); index >= 0) {
            project.mappings[index].rect = rect;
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
    if (const Mapping* selected = selectedMapping()) {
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

void CanvasEditorArea::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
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

void CanvasEditorArea::keyPressEvent(QKeyEvent* event) {
    const qint64 step = event->modifiers() & Qt::ShiftModifier ? 10 : 1;
    switch (event->key()) {
    case Qt::Key_Left: nudge(-step, 0, event->isAutoRepeat()); break;
    case Qt::Key_Right: nudge(step, 0, event->isAutoRepeat()); break;
    case Qt::Key_Up: nudge(0, -step, event->isAutoRepeat()); break;
    case Qt::Key_Down: nudge(0, step, event->isAutoRepeat()); break;
    case Qt::Key_Delete:
    case Qt::Key_Backspace: removeSelected(); break;
    case Qt::Key_Space:
        spaceHeld_ = true;
        if (gesture_ == Gesture::none) {
            setCursor(Qt::OpenHandCursor);
        }
        break;
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void CanvasEditorArea::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        spaceHeld_ = false;
        if (gesture_ != Gesture::panning) {
            unsetCursor();
        }
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void CanvasEditorArea::nudge(qint64 dx, qint64 dy, bool repeated) {
    const Mapping* selected = selectedMapping();
    if (selected == nullptr || gesture_ != Gesture::none) {
        return;
    }
    if (!repeated || nudgeKey_.isEmpty()) {
        nudgeKey_ = QStringLiteral("nudge-%1").arg(++gestureSerial_);
    }
    using PixelMath::Wide;
    PixelRect moved = selected->rect;
    moved.x = PixelMath::clamp(Wide(moved.x) + dx);
    moved.y = PixelMath::clamp(Wide(moved.y) + dy);
    commitRect(selected->id, moved, QStringLiteral("Move Mapping"), nudgeKey_);
}

void CanvasEditorArea::removeSelected() {
    const Mapping* selected = selectedMapping();
    if (selected == nullptr || gesture_ != Gesture::none) {
        return;
    }
    const QUuid id = selected->id;
    setSelectedMappingId({});
    store_.removeMapping(id);
}

void CanvasEditorArea::align(CanvasEditorArrangement::Alignment alignment) {
    if (const Mapping* m = selectedMapping(); m != nullptr && canvas_) {
        commitRect(m->id, CanvasEditorArrangement::aligned(m->rect, alignment, *canvas_),
                   QStringLiteral("Align Mapping"));
    }
}

void CanvasEditorArea::place(CanvasEditorArrangement::Placement placement) {
    using CanvasEditorArrangement::Placement;
    const Mapping* m = selectedMapping();
    if (m == nullptr || !canvas_) {
        return;
    }
    const std::optional<PixelRect> rect =
        CanvasEditorArrangement::placed(m->rect, placement, *canvas_, sourceFor(*m));
    const QString name = placement == Placement::fill     ? QStringLiteral("Fill Canvas")
                         : placement == Placement::center ? QStringLiteral("Center on Canvas")
                                                          : QStringLiteral("Native Size");
    if (rect) {
        commitRect(m->id, *rect, name);
    }
}

void CanvasEditorArea::reorder(CanvasEditorArrangement::Order order) {
    using CanvasEditorArrangement::Order;
    const Mapping* m = selectedMapping();
    if (m == nullptr) {
        return;
    }
    const QString name = order == Order::toFront    ? QStringLiteral("Bring to Front")
                         : order == Order::forward  ? QStringLiteral("Bring Forward")
                         : order == Order::backward ? QStringLiteral("Send Backward")
                                                    : QStringLiteral("Send to Back");
    const QUuid id = m->id;
    store_.transact(name, [&](Project& project) {
        CanvasEditorArrangement::reorder(project.mappings, id, order);
    });
}

// ---- painting ----

void CanvasEditorArea::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (gesture_ == Gesture::movingBody && canvas_ && selectedMapping() != nullptr) {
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
    if (const Mapping* selected = selectedMapping()) {
        paintHandles(painter, gesture_ == Gesture::movingBody ? shownRect(*selected)
                                                              : drawnRect(*selected));
    }
    paintGuides(painter);
    paintCanvasLabel(painter);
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
    const bool selected = mapping.id == selectedId_;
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

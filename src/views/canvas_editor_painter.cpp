/*
 * Paints the canvas editor's scene from state_ for the region being repainted. The scene has three
 * layers: a cached backdrop image of the black area, the canvas and its grid; the mappings in list
 * order, so later ones lie on top; and overlays for segments, handles, guides, the canvas label
 * and the band. While one selected mapping's body is dragged, paint takes a faster path. That path
 * blits cached images of the mappings below and above the dragged one and paints only that mapping
 * live between them. Each cache is rebuilt when the state it was made from changes.
 */
#include "views/canvas_editor_painter.h"

#include "store/record_lookup.h"
#include "views/canvas_editor_controller.h"
#include "views/canvas_editor_layout.h"
#include "views/canvas_editor_palette.h"
#include "views/canvas_editor_symbols.h"
#include "views/canvas_workspace_style.h"
#include "views/dark_theme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tavorin {

namespace {

using CanvasEditorLayout::kDirtyMargin;
using CanvasEditorLayout::monospaced;
using CanvasEditorLayout::proportional;
using CanvasEditorLayout::visiblePart;
using CanvasWorkspaceStyle::withAlpha;

QColor canvasYellow(double opacity) {
    return withAlpha(DarkTheme::yellow(), opacity);
}

// Copies the parts of `layer` (an image of the whole area) that lie in `dirty`.
void blit(QPainter& painter, const QImage& layer, const QRegion& dirty) {
    // Dirty rectangles are in logical points while the layer holds device pixels, so the source
    // rectangle is scaled. At ratio 2, r (10, 20, 30, 40) reads (20, 40, 60, 80) from the layer.
    const qreal ratio = layer.devicePixelRatio();
    for (const QRect& r : dirty) {
        painter.drawImage(QRectF(r), layer,
                          QRectF(QPointF(r.topLeft()) * ratio, QSizeF(r.size()) * ratio));
    }
}

}  // namespace

void CanvasEditorPainter::paint(QPainter& painter, const QRegion& dirty, qreal ratio) {
    // The drag path needs a canvas and exactly one selected mapping. Any other frame drops the
    // drag layers, so the next drag rebuilds them from the current scene.
    if (state_.isMovingBody() && state_.canvas() && state_.selectedMapping() != nullptr &&
        state_.selectedMappingIds().size() == 1) {
        paintDragFrame(painter, dirty, ratio);
    } else {
        dragLayers_.reset();
        paintScene(painter, dirty, ratio);
    }
}

void CanvasEditorPainter::paintScene(QPainter& painter, const QRegion& dirty, qreal ratio) {
    // Source mode lets the backdrop replace what the dirty rectangles held, alpha included,
    // instead of blending over it. Blending is restored for everything drawn after.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    blit(painter, backdrop(ratio), dirty);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Without a canvas nothing else is drawn; paintCanvasLabel dereferences the canvas and relies
    // on this return.
    if (!state_.canvas()) {
        return;
    }
    paintMappings(painter, dirty, 0, state_.mappings().size());
    paintOverlays(painter);
}

// The mappings from index `from` up to (not including) `to` whose repaint box reaches into `dirty`.
void CanvasEditorPainter::paintMappings(QPainter& painter, const QRegion& dirty, qint64 from,
                                        qint64 to) const {
    painter.setRenderHint(QPainter::Antialiasing);
    constexpr int grow = static_cast<int>(kDirtyMargin);
    // The grown bounding rectangle gives a cheap first test against shownRect, before the exact
    // test of the repaint box against the region itself.
    const QRect bounds = dirty.boundingRect().marginsAdded({grow, grow, grow, grow});
    const QList<Mapping>& mappings = state_.mappings();
    for (qint64 i = from; i < to; ++i) {
        if (state_.shownRect(mappings[i]).intersects(bounds) &&
            dirty.intersects(state_.mappingRepaintBox(mappings[i]))) {
            paintMapping(painter, mappings[i], i);
        }
    }
}

void CanvasEditorPainter::paintOverlays(QPainter& painter) const {
    painter.setRenderHint(QPainter::Antialiasing);
    if (state_.showSegments()) {
        paintSegments(painter);
    }
    if (const Mapping* selected = state_.selectedMapping();
        selected != nullptr && state_.selectedMappingIds().size() == 1) {
        // While the body moves, the handles follow shownRect, the same rectangle paintMapping
        // draws the dragged mapping in, so knobs and body stay together.
        paintHandles(painter, state_.isMovingBody() ? state_.shownRect(*selected)
                                                    : state_.drawnRect(*selected));
    }
    paintGuides(painter);
    paintCanvasLabel(painter);
    if (const QRectF band = state_.band(); !band.isEmpty()) {
        QPen pen(withAlpha(DarkTheme::accent(), 0.8), 1, Qt::CustomDashLine);
        pen.setDashPattern({4, 3});
        painter.setPen(pen);
        painter.setBrush(withAlpha(DarkTheme::accent(), 0.1));
        // The band is clipped like any mark, then inset by half a point so its 1-point dashed
        // stroke lies inside the band rather than straddling its edge.
        painter.drawRect(visiblePart(band, state_.size()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

// A frame of a body drag: the still layers where the frame changed, the dragged mapping between
// them, the overlays on top. The result is the scene as paintScene draws it.
void CanvasEditorPainter::paintDragFrame(QPainter& painter, const QRegion& dirty, qreal ratio) {
    const qsizetype index = indexOfId(state_.mappings(), state_.selectedMappingId());
    // The layers are rebuilt when the scene revision moves on, when a change of area size or pixel
    // ratio changes the image size, or when the dragged mapping's index changes. Otherwise every
    // frame reuses them.
    if (!dragLayers_ || dragLayers_->revision != state_.sceneRevision() ||
        dragLayers_->below.size() != layerImage(ratio).size() || dragLayers_->index != index) {
        makeDragLayers(ratio);
    }
    const DragLayers& layers = *dragLayers_;
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    blit(painter, layers.below, dirty);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Only the dragged mapping is painted live. For index 2 of five mappings, mappings 0 and 1
    // come from below and 3 and 4 from above.
    paintMappings(painter, dirty, layers.index, layers.index + 1);
    if (layers.hasAbove) {
        blit(painter, layers.above, dirty);
    }
    paintOverlays(painter);
}

// An image as large as the area, in device pixels.
QImage CanvasEditorPainter::layerImage(qreal ratio) const {
    // Qt leaves a new image's pixels uninitialised, so each caller covers the image fully: the
    // backdrop fills it black and the above layer fills it transparent. The size is the logical
    // size times ratio, rounded by toSize.
    QImage image((QSizeF(state_.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    return image;
}

const QImage& CanvasEditorPainter::backdrop(qreal ratio) {
    const bool hasCanvas = state_.canvas().has_value();
    // The backdrop stays valid only while metrics, canvas presence, the grid flag, pixel ratio and
    // image size all match what it was painted with. Mappings and overlays are not part of it.
    const bool current =
        backdrop_ && backdrop_->metrics == state_.metrics() && backdrop_->hasCanvas == hasCanvas &&
        backdrop_->showGrid == state_.showGrid() && backdrop_->image.devicePixelRatio() == ratio &&
        backdrop_->image.size() == (QSizeF(state_.size()) * ratio).toSize();
    if (!current) {
        Backdrop made{layerImage(ratio), state_.metrics(), hasCanvas, state_.showGrid()};
        const QRect area(QPoint(0, 0), state_.size());
        QPainter painter(&made.image);
        painter.fillRect(area, Qt::black);
        if (hasCanvas) {
            painter.setRenderHint(QPainter::Antialiasing);
            paintCanvas(painter);
            if (state_.showGrid()) {
                paintGrid(painter, area);
            }
        }
        // The painter must end before the image it paints on is moved into backdrop_.
        painter.end();
        backdrop_ = std::move(made);
    }
    return backdrop_->image;
}

void CanvasEditorPainter::makeDragLayers(qreal ratio) {
    const QRect area(QPoint(0, 0), state_.size());
    const qint64 count = state_.mappings().size();
    DragLayers layers;
    layers.revision = state_.sceneRevision();
    layers.index = indexOfId(state_.mappings(), state_.selectedMappingId());
    // With five mappings and the last one dragged, index 4 leaves no above layer, and
    // paintDragFrame skips that blit.
    layers.hasAbove = layers.index + 1 < count;
    // copy() makes a deep copy, so baking mappings into below leaves the cached backdrop
    // untouched.
    layers.below = backdrop(ratio).copy();
    {
        QPainter painter(&layers.below);
        // The whole area is passed as the region, so every mapping under the dragged one is baked
        // in. The scope ends this painter before layers is moved.
        paintMappings(painter, area, 0, layers.index);
    }
    if (layers.hasAbove) {
        layers.above = layerImage(ratio);
        layers.above.fill(Qt::transparent);
        QPainter painter(&layers.above);
        paintMappings(painter, area, layers.index + 1, count);
    }
    dragLayers_ = std::move(layers);
}

void CanvasEditorPainter::paintCanvas(QPainter& painter) const {
    const QRectF shown = visiblePart(state_.metrics().canvasRect(), state_.size());
    if (shown.isEmpty()) {
        return;
    }
    QPainterPath path;
    path.addRoundedRect(shown, 4, 4);
    painter.fillPath(path, QColor::fromRgbF(0.02f, 0.02f, 0.02f));
    painter.setPen(QPen(canvasYellow(0.5), 2));
    painter.setBrush(Qt::NoBrush);
    // The fill covers the visible part of the canvas. The 2-point border is inset by 1 so its
    // stroke stays inside that part.
    painter.drawRoundedRect(shown.adjusted(1, 1, -1, -1), 4, 4);
}

void CanvasEditorPainter::paintGrid(QPainter& painter, const QRectF& dirty) const {
    const CanvasEditorMetrics& m = state_.metrics();
    const QRectF canvasRect = m.canvasRect();
    const QRectF clip = visiblePart(canvasRect, state_.size()).intersected(dirty);
    if (clip.isEmpty()) {
        return;
    }
    const auto lines = [&](double step, const QPen& pen) {
        if (step < 3) {
            return;  // denser than the eye can tell apart
        }
        painter.setPen(pen);
        // The first line is the first grid multiple at or after the clip's left edge, but never
        // multiple 0, the canvas edge that the border already draws. With offsetX 100 and step 10,
        // a clip from −64 starts at 110 and one from 255 starts at 260. The loop stops before the
        // canvas's right edge.
        const double firstX =
            m.offsetX + step * std::max(1.0, std::ceil((clip.left() - m.offsetX) / step));
        for (double x = firstX; x < std::min(canvasRect.right(), clip.right()); x += step) {
            painter.drawLine(QPointF(x, clip.top()), QPointF(x, clip.bottom()));
        }
        const double firstY =
            m.offsetY + step * std::max(1.0, std::ceil((clip.top() - m.offsetY) / step));
        for (double y = firstY; y < std::min(canvasRect.bottom(), clip.bottom()); y += step) {
            painter.drawLine(QPointF(clip.left(), y), QPointF(clip.right(), y));
        }
    };
    // Fine lines fall every grid step, and brighter coarse lines every fourth step, drawn over
    // them. Either set is skipped when its spacing is under 3 points.
    const double step = m.scale * SnapAxisTargets::kGridStep;
    lines(step, QPen(canvasYellow(0.15), 0.5));
    lines(step * 4, QPen(canvasYellow(0.35), 1));
    QPen centre(canvasYellow(0.3), 1, Qt::CustomDashLine);
    centre.setDashPattern({6, 4});
    painter.setPen(centre);
    // The dashed centre lines mark the canvas middle and are drawn only where that middle lies in
    // the clip.
    const double cx = m.offsetX + m.scaledW / 2;
    const double cy = m.offsetY + m.scaledH / 2;
    if (cx >= clip.left() && cx <= clip.right()) {
        painter.drawLine(QPointF(cx, clip.top()), QPointF(cx, clip.bottom()));
    }
    if (cy >= clip.top() && cy <= clip.bottom()) {
        painter.drawLine(QPointF(clip.left(), cy), QPointF(clip.right(), cy));
    }
}

void CanvasEditorPainter::paintMapping(QPainter& painter, const Mapping& mapping,
                                       qint64 index) const {
    const QColor colour = MappingColors::palette(index);
    // A mapping that is not inside the canvas swaps its accent for orange and gains a dashed
    // orange border.
    const bool inside = state_.canvas() && MappingTexts::isInside(mapping.rect, *state_.canvas());
    const QColor accent = inside ? colour : DarkTheme::orange();
    const bool selected = state_.isSelected(mapping.id);
    const bool hovered = mapping.id == state_.hoveredMappingId();
    const QRectF full = state_.shownRect(mapping);
    const QRectF drawn = visiblePart(full, state_.size());
    if (drawn.isEmpty()) {
        return;
    }
    QPainterPath body;
    body.addRoundedRect(drawn, 3, 3);
    // Fill and border alpha rise from plain to hovered to selected. A selected mapping's 2-point
    // border is inset by 1 so it stays within drawn.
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
    // Text needs the full shown rectangle to exceed 50 × 18 points. It is laid out at full size
    // from the clipped corner and clipped to drawn, so a mapping cut at the safe margin keeps its
    // text at the visible top left.
    if (full.width() > 50 && full.height() > 18) {
        painter.save();
        painter.setClipRect(drawn, Qt::IntersectClip);
        paintMappingText(painter, mapping, QRectF(drawn.topLeft(), full.size()), colour, inside);
        painter.restore();
    }
}

void CanvasEditorPainter::paintMappingText(QPainter& painter, const Mapping& mapping,
                                        const QRectF& drawn, const QColor& colour,
                                        bool inside) const {
    const Source* source = state_.sourceFor(mapping);
    const double sw = drawn.width();
    const double sh = drawn.height();
    constexpr double padding = 5;
    constexpr double lineGap = 2;
    double x = drawn.left() + padding;
    double y = drawn.top() + padding;
    const bool placeholder = source != nullptr && source->isPlaceholder;
    // Label size follows width: 200 points gives 16.7, clamped to 12, and 60 points gives 5,
    // raised to 9.
    const QFont labelFont = proportional(std::clamp(sw / 12, 9.0, 12.0), QFont::DemiBold);
    const double rowHeight = QFontMetricsF(labelFont).height();
    if (placeholder) {
        // The symbol is 2 plus the truncated clamp: a 130-point width gives 8.125, so the symbol
        // is 10 points and the label starts 14 points further right.
        const int symbolSize = static_cast<int>(std::clamp(sw * 0.0625, 7.0, 9.0)) + 2;
        painter.drawPixmap(QPointF(x, y + (rowHeight - symbolSize) / 2),
                           CanvasEditorSymbols::pixmap(QStringLiteral("checkerboard.rectangle"),
                                                       withAlpha(colour, 0.5), symbolSize));
        x += symbolSize + 4;
    }
    painter.setFont(labelFont);
    painter.setPen(withAlpha(colour, 0.8));
    // Outside the canvas, 13 points are held back for the 9-point warning triangle and the 4-point
    // gap before it.
    const double labelRoom = drawn.right() - padding - x - (inside ? 0 : 13);
    const QString label = QFontMetricsF(labelFont).elidedText(
        MappingTexts::label(source), Qt::ElideRight, std::max(0.0, labelRoom));
    painter.drawText(QRectF(x, y, std::max(0.0, labelRoom), rowHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, label);
    if (!inside) {
        const double after = x + QFontMetricsF(labelFont).horizontalAdvance(label) + 4;
        painter.drawPixmap(
            QPointF(after, y + (rowHeight - 9) / 2),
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
    // Each further line needs more room. The rectangle text needs more than 80 × 34, the
    // placeholder style more than 100 × 50, and the source size and type more than 120 × 60. Each
    // call advances y by the line's height plus the gap.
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

void CanvasEditorPainter::paintHandles(QPainter& painter, const QRectF& drawn) const {
    using namespace CanvasEditorHandles;
    for (HandlePosition handle : kAll) {
        const QPointF c = point(handle, drawn);
        // Handles whose centre lies more than a knob's size outside the area are skipped.
        if (!QRectF(QPointF(0, 0), QSizeF(state_.size()))
                 .adjusted(-kHandleSize, -kHandleSize, kHandleSize, kHandleSize)
                 .contains(c)) {
            continue;
        }
        // A corner gets a half-transparent shadow, one point lower and one point larger on each
        // side, under its white 8-point knob. Centre handles are smaller, 6 points, and
        // translucent.
        if (isCorner(handle)) {
            const QRectF knob(c.x() - kHandleSize / 2, c.y() - kHandleSize / 2, kHandleSize,
                              kHandleSize);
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

void CanvasEditorPainter::paintGuides(QPainter& painter) const {
    const QList<CanvasEditorLayout::GuideMark> marks =
        CanvasEditorLayout::guideMarks(state_.snapGuides(), state_.metrics(), state_.size());
    if (marks.isEmpty()) {
        return;
    }
    const QColor colour = withAlpha(DarkTheme::accent(), 0.6);
    QPen dashed(colour, 1, Qt::CustomDashLine);
    dashed.setDashPattern({4, 3});
    painter.setFont(CanvasEditorLayout::guideFont());
    // Each mark's line is drawn dashed, then its label text in the solid colour.
    for (const CanvasEditorLayout::GuideMark& mark : marks) {
        painter.setPen(dashed);
        painter.drawLine(mark.line);
        painter.setPen(colour);
        painter.drawText(mark.label, mark.alignment, mark.text);
    }
}

// Each segment framed by a dashed line, its output's name in a dark box at its bottom left
// (the mapping's own texts are at the top left).
void CanvasEditorPainter::paintSegments(QPainter& painter) const {
    const QColor colour = withAlpha(DarkTheme::yellow(), 0.9);
    QPen dashed(colour, 1.5, Qt::CustomDashLine);
    dashed.setDashPattern({6, 3});
    const QFont font = proportional(9, QFont::DemiBold);
    const QFontMetricsF fm(font);
    painter.setFont(font);
    for (const CanvasEditorController::SegmentOutline& segment : state_.segments()) {
        const QRectF shown = state_.metrics().viewRect(segment.rect);
        painter.setPen(dashed);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(shown.adjusted(0.75, 0.75, -0.75, -0.75));
        // The output label is elided to the segment's width less 16 points. A label that elides to
        // nothing draws no box.
        const QString label =
            fm.elidedText(segment.outputLabel, Qt::ElideRight, std::max(0.0, shown.width() - 16));
        if (label.isEmpty()) {
            continue;
        }
        // The dark box sits 4 points in from the left with its bottom 4 points above the segment's
        // bottom. It pads the text by 4 points across and 2 points down.
        const QRectF box(shown.left() + 4, shown.bottom() - fm.height() - 8,
                         fm.horizontalAdvance(label) + 8, fm.height() + 4);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 170));
        painter.drawRoundedRect(box, 3, 3);
        painter.setPen(colour);
        painter.drawText(box, Qt::AlignCenter, label);
    }
}

void CanvasEditorPainter::paintCanvasLabel(QPainter& painter) const {
    // This runs only after the canvas was checked: paintScene returns without one, and the drag
    // path requires one.
    const Canvas& canvas = *state_.canvas();
    const CanvasEditorMetrics& metrics = state_.metrics();
    const QString text = QStringLiteral("%1 \u2014 %2\u00d7%3")
                             .arg(canvas.name)
                             .arg(canvas.pixelWidth)
                             .arg(canvas.pixelHeight);
    const QFont font = monospaced(9, QFont::Medium);
    const QFontMetricsF fm(font);
    // The box's left sits 170 points in from the canvas's right edge and its top 24 points above
    // the canvas bottom. A box wholly outside the area is not drawn.
    const QRectF box(metrics.offsetX + metrics.scaledW - 170,
                     metrics.offsetY + metrics.scaledH - 24, fm.horizontalAdvance(text) + 12,
                     fm.height() + 6);
    if (!QRectF(QPointF(0, 0), QSizeF(state_.size())).intersects(box)) {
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

/*
 * Gives the editor's fonts and the view-point boxes its marks occupy. visiblePart clips any
 * rectangle to the area grown by kSafeMargin on every side. repaintBox grows a mark's box by
 * kDirtyMargin before that clip and rounds it out to whole pixels. guideMarks turns snap guides
 * given in canvas pixels into lines and labels through the metrics.
 */
#include "views/canvas_editor_layout.h"

#include <QFontDatabase>
#include <QFontMetricsF>

#include <algorithm>

namespace tavorin::CanvasEditorLayout {

QFont monospaced(double size, QFont::Weight weight) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(size);
    font.setWeight(weight);
    return font;
}

QFont proportional(double size, QFont::Weight weight) {
    QFont font;
    font.setPointSizeF(size);
    font.setWeight(weight);
    return font;
}

QFont guideFont() {
    return monospaced(8, QFont::Bold);
}

// In an 800×600 area the kept region is (−64, −64, 928, 728), so a rectangle spanning x −1e9 to
// 1e9 comes back spanning −64 to 864. A rectangle wholly outside comes back empty.
QRectF visiblePart(const QRectF& r, const QSize& size) {
    const QRectF safe = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(-kSafeMargin, -kSafeMargin,
                                                                      kSafeMargin, kSafeMargin);
    return r.intersected(safe);
}

QRect repaintBox(const QRectF& drawn, const QSize& size) {
    const QRectF grown = drawn.adjusted(-kDirtyMargin, -kDirtyMargin, kDirtyMargin, kDirtyMargin);
    return visiblePart(grown, size).toAlignedRect();
}

QList<GuideMark> guideMarks(const SnapGuides& guides, const CanvasEditorMetrics& m,
                            const QSize& size) {
    QList<GuideMark> marks;
    if (guides.isEmpty()) {
        return marks;
    }
    const QFontMetricsF fm(guideFont());
    // The area lies inside its own safe margin, so this is the area itself.
    const QRectF view = visiblePart(QRectF(QPointF(0, 0), QSizeF(size)), size);
    for (qint64 g : guides.vertical) {
        const double x = m.viewX(static_cast<double>(g));
        if (x < view.left() || x > view.right()) {
            continue;
        }
        const QString text = QString::number(g);
        const double w = fm.horizontalAdvance(text);
        // The line runs down the canvas height, cut to the area. The label is centred on the line,
        // 8 points above the canvas top, with 2 points of padding on each side.
        marks.append({QLineF(x, std::max(m.offsetY, view.top()), x,
                             std::min(m.offsetY + m.scaledH, view.bottom())),
                      QRectF(x - w / 2 - 2, m.offsetY - 8 - fm.height(), w + 4, fm.height()), text,
                      Qt::AlignCenter});
    }
    for (qint64 g : guides.horizontal) {
        const double y = m.viewY(static_cast<double>(g));
        if (y < view.top() || y > view.bottom()) {
            continue;
        }
        const QString text = QString::number(g);
        const double w = fm.horizontalAdvance(text);
        // The label box ends 4 points left of the canvas, and its text is right-aligned against
        // that end.
        marks.append({QLineF(std::max(m.offsetX, view.left()), y,
                             std::min(m.offsetX + m.scaledW, view.right()), y),
                      QRectF(m.offsetX - 4 - w - 2, y - fm.height() / 2, w + 2, fm.height()), text,
                      Qt::AlignRight | Qt::AlignVCenter});
    }
    return marks;
}

}  // namespace tavorin::CanvasEditorLayout

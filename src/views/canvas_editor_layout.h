#pragma once

#include "views/canvas_editor_metrics.h"
#include "views/canvas_editor_snapping.h"

#include <QFont>
#include <QLineF>
#include <QList>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>

namespace tavorin {

// Where the editor's marks lie in its drawing area, in view points. The painter draws from
// these boxes and the gesture controller repaints them, so what is drawn and what is repainted
// cannot drift apart.
namespace CanvasEditorLayout {

inline constexpr double kMinimumDrawn = 4;  // view points
inline constexpr double kSafeMargin = 64;   // geometry is clipped this far outside the area
inline constexpr double kDirtyMargin = 12;  // border, knobs, shadow and text around a box

// A snap guide: its dashed line and the box of its coordinate label.
struct GuideMark {
    QLineF line;
    QRectF label;
    QString text;
    Qt::Alignment alignment;
};

QFont monospaced(double size, QFont::Weight weight = QFont::Normal);
QFont proportional(double size, QFont::Weight weight = QFont::Normal);
QFont guideFont();

// The part of `r` that can show in an area of `size`, so huge coordinates never reach the
// rasteriser.
QRectF visiblePart(const QRectF& r, const QSize& size);
// What must be repainted for a mark drawn in `drawn`: the box with its border, knobs and
// text, clipped near the area, in whole pixels.
QRect repaintBox(const QRectF& drawn, const QSize& size);
// The guides that show in the area, each with its label.
QList<GuideMark> guideMarks(const SnapGuides& guides, const CanvasEditorMetrics& metrics,
                            const QSize& size);

}  // namespace CanvasEditorLayout

}  // namespace tavorin

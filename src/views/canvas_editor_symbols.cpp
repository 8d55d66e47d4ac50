/*
 * Renders small line-art symbols by key into pixmaps and icons, drawing on a 24-by-24 unit grid
 * that is scaled to the requested size. drawings() maps each symbol key to a drawing function.
 * draw looks the key up, hands keys missing from the table to SymbolIcons::pixmap, and otherwise
 * paints onto a transparent square. pixmap caches the results by key, colour and size in a
 * function-local hash, and icon gathers four sizes of one symbol into a QIcon. The helpers stroke
 * and fill set the pen and brush for the shapes that follow them.
 */
#include "views/canvas_editor_symbols.h"

#include "views/symbol_icons.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace tavorin::CanvasEditorSymbols {

namespace {

using Drawing = std::function<void(QPainter&, const QColor&)>;

// Round caps let drawPoint show as a dot of the pen's width and soften line ends. The brush is
// cleared so that closed shapes drawn afterwards stay hollow.
void stroke(QPainter& p, const QColor& c, double width = 1.8) {
    p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
}

// Clears the pen so that filled shapes get no outline reaching past their geometry.
void fill(QPainter& p, const QColor& c) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
}

void triangle(QPainter& p, const QColor& c, bool filled) {
    QPainterPath path;
    path.moveTo(12, 3);
    path.lineTo(22, 20.5);
    path.lineTo(2, 20.5);
    path.closeSubpath();
    if (filled) {
        fill(p, c);
        p.drawPath(path);
        // Clear composition cuts the exclamation mark out of the filled triangle: wherever the pen
        // strokes, the pixels become transparent, so the black colour never shows. The mode is
        // then set back to SourceOver.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        stroke(p, Qt::black, 2.2);
        p.drawLine(QPointF(12, 9), QPointF(12, 14));
        p.drawPoint(QPointF(12, 17.5));
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else {
        // The outline form draws the triangle and the mark in the symbol colour with the thinner
        // pen.
        stroke(p, c, 1.6);
        p.drawPath(path);
        p.drawLine(QPointF(12, 9), QPointF(12, 14));
        p.drawPoint(QPointF(12, 17.5));
    }
}

void magnifier(QPainter& p, const QColor& c, bool plus) {
    stroke(p, c, 1.8);
    // The lens circle is centred at (10, 10) with the handle running toward the bottom right. The
    // horizontal bar is always drawn, and plus adds the vertical one to make a plus sign.
    p.drawEllipse(QPointF(10, 10), 6.5, 6.5);
    p.drawLine(QPointF(15, 15), QPointF(21, 21));
    p.drawLine(QPointF(7, 10), QPointF(13, 10));
    if (plus) {
        p.drawLine(QPointF(10, 7), QPointF(10, 13));
    }
}

// Alignment: a guide line and two bars placed against it.
void alignment(QPainter& p, const QColor& c, bool horizontal, int side) {
    // save and restore keep the rotation and the pen and brush changes from outlasting this
    // symbol.
    p.save();
    if (!horizontal) {
        // Vertical alignments reuse the horizontal drawing turned 90 degrees about the grid centre
        // (12, 12): translate to the centre, rotate, then translate back.
        p.translate(12, 12);
        p.rotate(90);
        p.translate(-12, -12);
    }
    // side picks the guide line's x: -1 gives 4, 1 gives 20 and 0 gives 12.
    const double line = side < 0 ? 4 : side > 0 ? 20 : 12;
    stroke(p, c, 1.8);
    p.drawLine(QPointF(line, 3), QPointF(line, 21));
    fill(p, c);
    const double longBar = 14;
    const double shortBar = 9;
    const auto bar = [&](double y, double w) {
        // Bars start 2 units right of a left line, end 2 units left of a right line, or are
        // centred on the middle line. For side 1, the long bar gets x = 20 - 2 - 14 = 4.
        const double x = side < 0 ? line + 2 : side > 0 ? line - 2 - w : line - w / 2;
        p.drawRoundedRect(QRectF(x, y, w, 4.5), 1, 1);
    };
    bar(6, longBar);
    bar(13.5, shortBar);
    p.restore();
}

void layers(QPainter& p, const QColor& c, int count, bool top) {
    stroke(p, c, 1.5);
    // Three layers sit 4 units apart from y 6 (6, 10, 14); two sit 6 units apart from y 8 (8, 14).
    const double gap = count == 3 ? 4 : 6;
    const double start = count == 3 ? 6 : 8;
    for (int i = 0; i < count; ++i) {
        const double y = start + gap * i;
        QPainterPath rhomb;
        // Each layer is a diamond 16 units wide and 7 tall, centred at (12, y).
        rhomb.moveTo(12, y - 3.5);
        rhomb.lineTo(20, y);
        rhomb.lineTo(12, y + 3.5);
        rhomb.lineTo(4, y);
        rhomb.closeSubpath();
        // top fills the first, highest diamond, otherwise the last. The others get no brush, so
        // only their outlines show.
        const bool highlighted = top ? i == 0 : i == count - 1;
        p.setBrush(highlighted ? QBrush(c) : QBrush(Qt::NoBrush));
        p.drawPath(rhomb);
    }
}

// The table is built once, on first use, as a function-local static, and every lookup shares it by
// reference.
const QHash<QString, Drawing>& drawings() {
    static const QHash<QString, Drawing> table{
        {QStringLiteral("grid"),
         [](QPainter& p, const QColor& c) {
             stroke(p, c, 1.4);
             p.drawRect(QRectF(3.5, 3.5, 17, 17));
             // Two inner lines in each direction split the 17-unit square into three bands per
             // axis.
             for (double v : {9.2, 14.8}) {
                 p.drawLine(QPointF(v, 3.5), QPointF(v, 20.5));
                 p.drawLine(QPointF(3.5, v), QPointF(20.5, v));
             }
         }},
        {QStringLiteral("rectangle.split.2x2"),
         [](QPainter& p, const QColor& c) {
             stroke(p, c, 1.4);
             // Four 8-by-6 cells, in two columns and two rows.
             for (const double x : {3.5, 12.5}) {
                 for (const double y : {5.5, 12.5}) {
                     p.drawRect(QRectF(x, y, 8, 6));
                 }
             }
         }},
        {QStringLiteral("arrow.right.to.line"),
         [](QPainter& p, const QColor& c) {
             stroke(p, c, 2);
             // A vertical bar on the right, with an arrow (a shaft plus a two-segment head)
             // pointing at it.
             p.drawLine(QPointF(19.5, 4), QPointF(19.5, 20));
             p.drawLine(QPointF(3, 12), QPointF(15, 12));
             p.drawPolyline(QPolygonF({{10, 7}, {15, 12}, {10, 17}}));
         }},
        {QStringLiteral("plus.magnifyingglass"), [](QPainter& p, const QColor& c) { magnifier(p, c, true); }},
        {QStringLiteral("minus.magnifyingglass"), [](QPainter& p, const QColor& c) { magnifier(p, c, false); }},
        {QStringLiteral("align.horizontal.left"), [](QPainter& p, const QColor& c) { alignment(p, c, true, -1); }},
        {QStringLiteral("align.horizontal.center"), [](QPainter& p, const QColor& c) { alignment(p, c, true, 0); }},
        {QStringLiteral("align.horizontal.right"), [](QPainter& p, const QColor& c) { alignment(p, c, true, 1); }},
        {QStringLiteral("align.vertical.top"), [](QPainter& p, const QColor& c) { alignment(p, c, false, -1); }},
        {QStringLiteral("align.vertical.center"), [](QPainter& p, const QColor& c) { alignment(p, c, false, 0); }},
        {QStringLiteral("align.vertical.bottom"), [](QPainter& p, const QColor& c) { alignment(p, c, false, 1); }},
        {QStringLiteral("square.3.layers.3d.top.filled"), [](QPainter& p, const QColor& c) { layers(p, c, 3, true); }},
        {QStringLiteral("square.2.layers.3d.top.filled"), [](QPainter& p, const QColor& c) { layers(p, c, 2, true); }},
        {QStringLiteral("square.2.layers.3d.bottom.filled"), [](QPainter& p, const QColor& c) { layers(p, c, 2, false); }},
        {QStringLiteral("square.3.layers.3d.bottom.filled"), [](QPainter& p, const QColor& c) { layers(p, c, 3, false); }},
        {QStringLiteral("checkerboard.rectangle"),
         [](QPainter& p, const QColor& c) {
             stroke(p, c, 1.5);
             // Filled squares at three offsets inside the outlined frame form a small checker
             // pattern.
             p.drawRoundedRect(QRectF(3, 5, 18, 14), 2, 2);
             fill(p, c);
             p.drawRect(QRectF(6, 8, 4, 4));
             p.drawRect(QRectF(14, 8, 4, 4));
             p.drawRect(QRectF(10, 12, 4, 4));
         }},
        {QStringLiteral("exclamationmark.triangle.fill"), [](QPainter& p, const QColor& c) { triangle(p, c, true); }},
        {QStringLiteral("exclamationmark.triangle"), [](QPainter& p, const QColor& c) { triangle(p, c, false); }},
        {QStringLiteral("eye"),
         [](QPainter& p, const QColor& c) {
             stroke(p, c, 1.6);
             QPainterPath eye;
             eye.moveTo(2.5, 12);
             // Two quadratic curves between the left and right corners, bulging up and then down,
             // make the almond outline. The small circle is the pupil.
             eye.quadTo(12, 2, 21.5, 12);
             eye.quadTo(12, 22, 2.5, 12);
             p.drawPath(eye);
             p.drawEllipse(QPointF(12, 12), 3, 3);
         }},
        {QStringLiteral("eye.fill"),
         [](QPainter& p, const QColor& c) {
             fill(p, c);
             QPainterPath eye;
             eye.moveTo(2.5, 12);
             eye.quadTo(12, 2, 21.5, 12);
             eye.quadTo(12, 22, 2.5, 12);
             p.drawPath(eye);
             // Clear composition punches the pupil out of the filled almond, leaving a transparent
             // hole instead of a painted colour.
             p.setCompositionMode(QPainter::CompositionMode_Clear);
             p.drawEllipse(QPointF(12, 12), 3.2, 3.2);
         }},
        {QStringLiteral("xmark"),
         [](QPainter& p, const QColor& c) {
             stroke(p, c, 2);
             // Two crossing diagonals of equal length form the cross.
             p.drawLine(QPointF(6, 6), QPointF(18, 18));
             p.drawLine(QPointF(18, 6), QPointF(6, 18));
         }},
        {QStringLiteral("arrow.triangle.swap"),
         [](QPainter& p, const QColor& c) {
             stroke(p, c, 1.8);
             p.drawLine(QPointF(4, 8), QPointF(19, 8));
             p.drawPolyline(QPolygonF({{15, 4}, {19, 8}, {15, 12}}));
             p.drawLine(QPointF(20, 16), QPointF(5, 16));
             p.drawPolyline(QPolygonF({{9, 12}, {5, 16}, {9, 20}}));
         }},
        {QStringLiteral("video"),
         [](QPainter& p, const QColor& c) {
             stroke(p, c, 1.6);
             p.drawRoundedRect(QRectF(2.5, 6.5, 13, 11), 2, 2);
             // stroke left the brush empty, so the lens wedge beside the camera body is drawn as
             // an outline only.
             p.drawPolygon(QPolygonF({{15.5, 10.5}, {21.5, 7}, {21.5, 17}, {15.5, 13.5}}));
         }},
        {QStringLiteral("rectangle.connected.to.line.below"),
         [](QPainter& p, const QColor& c) {
             stroke(p, c, 1.6);
             p.drawRoundedRect(QRectF(4, 3.5, 16, 10), 1.5, 1.5);
             p.drawLine(QPointF(12, 13.5), QPointF(12, 19));
             p.drawLine(QPointF(3, 19.5), QPointF(21, 19.5));
         }},
        {QStringLiteral("cable.connector.horizontal"),
         [](QPainter& p, const QColor& c) {
             stroke(p, c, 1.6);
             p.drawRoundedRect(QRectF(7, 7, 10, 10), 1.5, 1.5);
             p.drawLine(QPointF(2, 12), QPointF(7, 12));
             p.drawLine(QPointF(17, 10), QPointF(21, 10));
             p.drawLine(QPointF(17, 14), QPointF(21, 14));
         }},
        {QStringLiteral("macwindow"),
         [](QPainter& p, const QColor& c) {
             stroke(p, c, 1.6);
             p.drawRoundedRect(QRectF(3, 4.5, 18, 15), 2, 2);
             p.drawLine(QPointF(3, 8.5), QPointF(21, 8.5));
         }},
        {QStringLiteral("arrow.up.right.video"),
         [](QPainter& p, const QColor& c) {
             stroke(p, c, 1.6);
             p.drawRoundedRect(QRectF(2.5, 6.5, 13, 11), 2, 2);
             p.drawPolygon(QPolygonF({{15.5, 10.5}, {21.5, 7}, {21.5, 17}, {15.5, 13.5}}));
             p.drawLine(QPointF(6.5, 14), QPointF(11.5, 9.5));
             p.drawPolyline(QPolygonF({{8, 9.5}, {11.5, 9.5}, {11.5, 13}}));
         }},
        {QStringLiteral("square.stack.3d.down.right"),
         [](QPainter& p, const QColor& c) {
             stroke(p, c, 1.5);
             p.drawRoundedRect(QRectF(3, 3, 12, 12), 2, 2);
             // Two offset L-shaped polylines trace the edges of the cards behind the front square.
             p.drawPolyline(QPolygonF({{17, 6}, {18, 6}, {18, 18}, {6, 18}, {6, 17}}));
             p.drawPolyline(QPolygonF({{21, 9}, {21, 21}, {9, 21}}));
         }},
        {QStringLiteral("plus.rectangle.on.rectangle"),
         [](QPainter& p, const QColor& c) {
             stroke(p, c, 1.5);
             p.drawRoundedRect(QRectF(6, 3, 15, 13), 2, 2);
             // The L-shaped polyline is the rear rectangle peeking out; the two short lines form
             // the plus on the front one.
             p.drawPolyline(QPolygonF({{3, 7}, {3, 21}, {17, 21}}));
             p.drawLine(QPointF(13.5, 6.5), QPointF(13.5, 12.5));
             p.drawLine(QPointF(10.5, 9.5), QPointF(16.5, 9.5));
         }},
        {QStringLiteral("antenna.radiowaves.left.and.right"),
         [](QPainter& p, const QColor& c) {
             stroke(p, c, 1.6);
             p.drawLine(QPointF(12, 11), QPointF(12, 21));
             p.drawEllipse(QPointF(12, 9), 1.5, 1.5);
             // drawArc takes angles in sixteenths of a degree, so 120 * 16 means 120 degrees. The
             // inner arcs span 120 to 240 and -60 to 60 degrees, on the left and right of the
             // mast, and the outer pair spans 125 to 235 and -55 to 55.
             p.drawArc(QRectF(6, 3, 12, 12), 120 * 16, 120 * 16);
             p.drawArc(QRectF(6, 3, 12, 12), -60 * 16, 120 * 16);
             p.drawArc(QRectF(2, -1, 20, 20), 125 * 16, 110 * 16);
             p.drawArc(QRectF(2, -1, 20, 20), -55 * 16, 110 * 16);
         }},
        {QStringLiteral("antenna.radiowaves.left.and.right.slash"),
         [](QPainter& p, const QColor& c) {
             stroke(p, c, 1.6);
             p.drawLine(QPointF(12, 11), QPointF(12, 21));
             p.drawArc(QRectF(6, 3, 12, 12), 120 * 16, 120 * 16);
             p.drawArc(QRectF(6, 3, 12, 12), -60 * 16, 120 * 16);
             // The slashed variant drops the outer arcs and the top dot, and strikes a diagonal
             // across the whole grid.
             p.drawLine(QPointF(3, 3), QPointF(21, 21));
         }},
        {QStringLiteral("rectangle.slash"),
         [](QPainter& p, const QColor& c) {
             stroke(p, c, 1.6);
             p.drawRoundedRect(QRectF(3, 5, 18, 14), 2, 2);
             p.drawLine(QPointF(4, 3), QPointF(20, 21));
         }},
        {QStringLiteral("rectangle.dashed"),
         [](QPainter& p, const QColor& c) {
             // Qt reads the dash pattern in units of the pen width, so {2, 1.5} gives dashes of
             // 3.2 and gaps of 2.4 grid units.
             QPen pen(c, 1.6, Qt::CustomDashLine);
             pen.setDashPattern({2, 1.5});
             p.setPen(pen);
             p.drawRoundedRect(QRectF(3, 5, 18, 14), 2, 2);
         }},
        {QStringLiteral("link.badge.plus"),
         [](QPainter& p, const QColor& c) {
             stroke(p, c, 1.6);
             // Two overlapping rounded rectangles form the links, and the small cross at the top
             // right is the plus badge.
             p.drawRoundedRect(QRectF(2.5, 10, 10, 6), 3, 3);
             p.drawRoundedRect(QRectF(8.5, 10, 10, 6), 3, 3);
             p.drawLine(QPointF(19, 2.5), QPointF(19, 8.5));
             p.drawLine(QPointF(16, 5.5), QPointF(22, 5.5));
         }},
        {QStringLiteral("arrow.up.right.and.arrow.down.left.rectangle"),
         [](QPainter& p, const QColor& c) {
             stroke(p, c, 1.5);
             p.drawRoundedRect(QRectF(2.5, 4.5, 19, 15), 2, 2);
             // Two diagonal arrows point outward toward the opposite corners of the frame, each
             // with a right-angled head.
             p.drawLine(QPointF(13, 11), QPointF(18, 7.5));
             p.drawPolyline(QPolygonF({{15, 7.5}, {18, 7.5}, {18, 10.5}}));
             p.drawLine(QPointF(11, 13), QPointF(6, 16.5));
             p.drawPolyline(QPolygonF({{6, 13.5}, {6, 16.5}, {9, 16.5}}));
         }},
        {QStringLiteral("arrow.triangle.branch"),
         [](QPainter& p, const QColor& c) {
             stroke(p, c, 1.6);
             p.drawLine(QPointF(8, 21), QPointF(8, 4));
             p.drawPolyline(QPolygonF({{5, 7}, {8, 4}, {11, 7}}));
             QPainterPath branch;
             branch.moveTo(8, 15);
             // The branch leaves the trunk at y 15, curves up to the right, and ends under its own
             // arrowhead.
             branch.quadTo(17, 13, 17, 5);
             p.drawPath(branch);
             p.drawPolyline(QPolygonF({{14, 7.5}, {17, 4.5}, {20, 7.5}}));
         }},
    };
    return table;
}

}  // namespace

// Declared ahead of pixmap so that pixmap can call it before its definition.
static QPixmap draw(const QString& symbol, const QColor& colour, int size);

QPixmap pixmap(const QString& symbol, const QColor& colour, int size) {
    static QHash<QString, QPixmap> drawn;
    // The key joins the symbol, the colour's ARGB value and the size, so the same symbol in
    // another colour or size is cached separately.
    const QString key = QStringLiteral("%1|%2|%3").arg(symbol).arg(colour.rgba()).arg(size);
    if (const auto cached = drawn.constFind(key); cached != drawn.cend()) {
        return *cached;
    }
    QPixmap picture = draw(symbol, colour, size);
    // Once the cache holds more than 512 entries it is emptied whole instead of losing single
    // entries, so it never holds more than 513.
    if (drawn.size() > 512) {
        drawn.clear();
    }
    drawn.insert(key, picture);
    return picture;
}

static QPixmap draw(const QString& symbol, const QColor& colour, int size) {
    const auto it = drawings().constFind(symbol);
    // Keys missing from the table are drawn by SymbolIcons with the same colour and size.
    if (it == drawings().cend()) {
        return SymbolIcons::pixmap(symbol, colour, size);
    }
    QPixmap picture(size, size);
    // The transparent fill leaves everything outside the strokes, and any Clear-composited
    // cut-out, see-through.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // Scaling by size / 24 maps the table's 24-unit coordinates onto the pixmap: at size 12 each
    // unit is half a pixel, and at size 32 it is 1.333 pixels.
    painter.scale(size / 24.0, size / 24.0);
    (*it)(painter, colour);
    return picture;
}

QIcon icon(const QString& symbol, const QColor& colour) {
    QIcon result;
    // Four sizes go into one icon so Qt can choose the nearest one for each display. Each size is
    // fetched through the cache.
    for (int size : {12, 16, 24, 32}) {
        result.addPixmap(pixmap(symbol, colour, size));
    }
    return result;
}

}  // namespace tavorin::CanvasEditorSymbols

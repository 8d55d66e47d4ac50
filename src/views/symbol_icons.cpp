#include "views/symbol_icons.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <functional>

namespace tavorin::SymbolIcons {

namespace {

using Drawing = std::function<void(QPainter&, const QColor&)>;

constexpr qreal kGrid = 24;
constexpr qreal kStroke = 1.8;

void useStroke(QPainter& p, const QColor& c, qreal width = kStroke) {
    p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
}

void useFill(QPainter& p, const QColor& c) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
}

void drawPlus(QPainter& p, const QColor& c) {
    useStroke(p, c, 2.2);
    p.drawLine(QPointF(12, 4.5), QPointF(12, 19.5));
    p.drawLine(QPointF(4.5, 12), QPointF(19.5, 12));
}

void drawTrash(QPainter& p, const QColor& c) {
    useStroke(p, c);
    p.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
    p.drawPolyline(QPolygonF({{9, 6.5}, {9.5, 3.5}, {14.5, 3.5}, {15, 6.5}}));
    p.drawPolygon(QPolygonF({{6, 6.5}, {7.2, 20.5}, {16.8, 20.5}, {18, 6.5}}));
    p.drawLine(QPointF(10, 10), QPointF(10.3, 17));
    p.drawLine(QPointF(14, 10), QPointF(13.7, 17));
}

void drawInfoCircle(QPainter& p, const QColor& c) {
    useStroke(p, c, 1.6);
    p.drawEllipse(QPointF(12, 12), 9, 9);
    p.drawLine(QPointF(12, 11), QPointF(12, 17));
    useFill(p, c);
    p.drawEllipse(QPointF(12, 7.6), 1.2, 1.2);
}

void drawRectangleOnRectangleAngled(QPainter& p, const QColor& c) {
    useStroke(p, c, 1.4);
    p.drawRoundedRect(QRectF(3, 9, 13, 10), 1.5, 1.5);
    p.save();
    p.translate(14, 9.5);
    p.rotate(-14);
    p.drawRoundedRect(QRectF(-5.5, -4.5, 12, 9), 1.5, 1.5);
    p.restore();
}

void drawChevronDown(QPainter& p, const QColor& c) {
    useStroke(p, c, 2.2);
    p.drawPolyline(QPolygonF({{6, 9}, {12, 15}, {18, 9}}));
}

void drawChevronRight(QPainter& p, const QColor& c) {
    useStroke(p, c, 2.2);
    p.drawPolyline(QPolygonF({{9, 6}, {15, 12}, {9, 18}}));
}

void drawPlayFill(QPainter& p, const QColor& c) {
    useFill(p, c);
    QPainterPath path;
    path.moveTo(7, 4.5);
    path.lineTo(19.5, 12);
    path.lineTo(7, 19.5);
    path.closeSubpath();
    p.drawPath(path);
}

void drawStopFill(QPainter& p, const QColor& c) {
    useFill(p, c);
    p.drawRoundedRect(QRectF(5.5, 5.5, 13, 13), 2.5, 2.5);
}

void drawNetwork(QPainter& p, const QColor& c) {
    useStroke(p, c, 1.5);
    p.drawEllipse(QPointF(12, 12), 9, 9);
    p.drawEllipse(QPointF(12, 12), 4, 9);
    p.drawLine(QPointF(3, 12), QPointF(21, 12));
    p.drawLine(QPointF(4.5, 7.5), QPointF(19.5, 7.5));
    p.drawLine(QPointF(4.5, 16.5), QPointF(19.5, 16.5));
}

void drawAppsConnected(QPainter& p, const QColor& c) {
    useFill(p, c);
    p.drawRoundedRect(QRectF(3.5, 2.5, 9, 9), 2, 2);
    p.drawRoundedRect(QRectF(11.5, 12.5, 9, 9), 2, 2);
    useStroke(p, c, 1.6);
    p.drawPolyline(QPolygonF({{8, 11.5}, {8, 17}, {11.5, 17}}));
}

void drawCableConnector(QPainter& p, const QColor& c) {
    useStroke(p, c, 1.6);
    p.drawRoundedRect(QRectF(6.5, 7, 11, 8), 1.5, 1.5);
    p.drawLine(QPointF(9.5, 7), QPointF(9.5, 3.5));
    p.drawLine(QPointF(14.5, 7), QPointF(14.5, 3.5));
    p.drawLine(QPointF(12, 15), QPointF(12, 21));
}

void drawDisplay(QPainter& p, const QColor& c) {
    useStroke(p, c, 1.6);
    p.drawRoundedRect(QRectF(2.5, 4, 19, 12.5), 1.5, 1.5);
    p.drawLine(QPointF(12, 16.5), QPointF(12, 20));
    p.drawLine(QPointF(8, 20.5), QPointF(16, 20.5));
}

QPainterPath shieldPath() {
    QPainterPath path;
    path.moveTo(12, 2.5);
    path.lineTo(20, 5.5);
    path.cubicTo(20, 13, 17, 18.5, 12, 21.5);
    path.cubicTo(7, 18.5, 4, 13, 4, 5.5);
    path.closeSubpath();
    return path;
}

void drawShieldCheckered(QPainter& p, const QColor& c) {
    const QPainterPath shield = shieldPath();
    p.save();
    p.setClipPath(shield);
    useFill(p, c);
    p.drawRect(QRectF(4, 2.5, 8, 9));
    p.drawRect(QRectF(12, 11.5, 8, 10));
    p.restore();
    useStroke(p, c, 1.5);
    p.drawPath(shield);
}

void drawShippingBox(QPainter& p, const QColor& c) {
    useStroke(p, c, 1.5);
    p.drawPolygon(QPolygonF({{12, 2.5}, {20.5, 7}, {20.5, 17}, {12, 21.5}, {3.5, 17}, {3.5, 7}}));
    p.drawPolyline(QPolygonF({{3.5, 7}, {12, 11.5}, {20.5, 7}}));
    p.drawLine(QPointF(12, 11.5), QPointF(12, 21.5));
    p.drawLine(QPointF(7.75, 4.75), QPointF(16.25, 9.25));
}

void drawDocText(QPainter& p, const QColor& c) {
    useStroke(p, c, 1.5);
    p.drawPolygon(QPolygonF({{5, 2.5}, {14, 2.5}, {19, 7.5}, {19, 21.5}, {5, 21.5}}));
    p.drawPolyline(QPolygonF({{14, 2.5}, {14, 7.5}, {19, 7.5}}));
    p.drawLine(QPointF(8, 11.5), QPointF(16, 11.5));
    p.drawLine(QPointF(8, 14.5), QPointF(16, 14.5));
    p.drawLine(QPointF(8, 17.5), QPointF(13, 17.5));
}

void drawLink(QPainter& p, const QColor& c) {
    useStroke(p, c, 1.8);
    p.save();
    p.translate(12, 12);
    p.rotate(-45);
    p.drawRoundedRect(QRectF(-9.5, -3.5, 10.5, 7), 3.5, 3.5);
    p.drawRoundedRect(QRectF(-1, -3.5, 10.5, 7), 3.5, 3.5);
    p.restore();
}

void drawArrowUpRight(QPainter& p, const QColor& c) {
    useStroke(p, c, 2);
    p.drawLine(QPointF(6, 18), QPointF(18, 6));
    p.drawPolyline(QPolygonF({{8.5, 6}, {18, 6}, {18, 15.5}}));
}

void drawCircleFill(QPainter& p, const QColor& c) {
    useFill(p, c);
    p.drawEllipse(QPointF(12, 12), 12, 12);
}

void drawLogoMark(QPainter& p, const QColor&) {
    QSvgRenderer logo(QStringLiteral(":/tavorin/logo.svg"));
    logo.render(&p, QRectF(0, 0, kGrid, kGrid));
}

const QHash<QString, Drawing>& drawings() {
    static const QHash<QString, Drawing> table{
        {QStringLiteral("plus"), drawPlus},
        {QStringLiteral("trash"), drawTrash},
        {QStringLiteral("info.circle"), drawInfoCircle},
        {QStringLiteral("rectangle.on.rectangle.angled"), drawRectangleOnRectangleAngled},
        {QStringLiteral("chevron.down"), drawChevronDown},
        {QStringLiteral("chevron.right"), drawChevronRight},
        {QStringLiteral("play.fill"), drawPlayFill},
        {QStringLiteral("stop.fill"), drawStopFill},
        {QStringLiteral("network"), drawNetwork},
        {QStringLiteral("app.connected.to.app.below.fill"), drawAppsConnected},
        {QStringLiteral("cable.connector"), drawCableConnector},
        {QStringLiteral("display"), drawDisplay},
        {QStringLiteral("shield.checkered"), drawShieldCheckered},
        {QStringLiteral("shippingbox"), drawShippingBox},
        {QStringLiteral("doc.text"), drawDocText},
        {QStringLiteral("link"), drawLink},
        {QStringLiteral("arrow.up.right"), drawArrowUpRight},
        {QStringLiteral("circle.fill"), drawCircleFill},
        {QStringLiteral("LogoMark"), drawLogoMark},
    };
    return table;
}

}  // namespace

QPixmap pixmap(const QString& symbol, const QColor& colour, int size, qreal devicePixelRatio) {
    const int pixels = qMax(1, qRound(size * devicePixelRatio));
    QPixmap result(pixels, pixels);
    result.setDevicePixelRatio(devicePixelRatio);
    result.fill(Qt::transparent);
    const auto drawing = drawings().constFind(symbol);
    if (drawing == drawings().constEnd()) {
        return result;
    }
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / kGrid, size / kGrid);
    (*drawing)(painter, colour);
    return result;
}

QIcon icon(const QString& symbol, const QColor& colour) {
    QIcon result;
    for (const int size : {12, 16, 20, 24, 32, 48}) {
        result.addPixmap(pixmap(symbol, colour, size));
        result.addPixmap(pixmap(symbol, colour, size, 2));
    }
    return result;
}

}  // namespace tavorin::SymbolIcons

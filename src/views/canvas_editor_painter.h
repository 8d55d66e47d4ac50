#pragma once

#include "views/canvas_editor_metrics.h"

#include <QImage>
#include <QRegion>
#include <QSize>

#include <optional>

class QPainter;

namespace tavorin {

class CanvasEditorController;

// Draws the canvas editor from the controller's state: the black surround, the canvas and its
// grid, every mapping with its label, the selected mapping's handles, the snap guides, the
// canvas label and the rubber band. Keeps the still parts as images between frames.
class CanvasEditorPainter {
public:
    explicit CanvasEditorPainter(const CanvasEditorController& state) : state_(state) {}

    // Paints the part `dirty` of an area of the controller's size, at `ratio` device pixels
    // per point.
    void paint(QPainter& painter, const QRegion& dirty, qreal ratio);

private:
    void paintScene(QPainter& painter, const QRegion& dirty, qreal ratio);
    void paintDragFrame(QPainter& painter, const QRegion& dirty, qreal ratio);
    void paintMappings(QPainter& painter, const QRegion& dirty, qint64 from, qint64 to) const;
    void paintOverlays(QPainter& painter) const;
    const QImage& backdrop(qreal ratio);
    QImage layerImage(qreal ratio) const;
    void makeDragLayers(qreal ratio);
    void paintCanvas(QPainter& painter) const;
    void paintGrid(QPainter& painter, const QRectF& dirty) const;
    void paintMapping(QPainter& painter, const Mapping& mapping, qint64 index) const;
    void paintMappingText(QPainter& painter, const Mapping& mapping, const QRectF& drawn,
                          const QColor& colour, bool inside) const;
    void paintHandles(QPainter& painter, const QRectF& drawn) const;
    void paintGuides(QPainter& painter) const;
    void paintCanvasLabel(QPainter& painter) const;
    void paintSegments(QPainter& painter) const;

    const CanvasEditorController& state_;

    // The black surround, the canvas and its grid, drawn again only when the framing, the size
    // or the grid setting changes: the grid's many long lines are the costliest part to draw.
    struct Backdrop {
        QImage image;
        CanvasEditorMetrics metrics;
        bool hasCanvas = false;
        bool showGrid = false;
    };
    std::optional<Backdrop> backdrop_;
    // While a body is dragged, all but the dragged mapping stays still: what lies under it and
    // what lies over it are drawn once, and each pointer move repaints from them.
    struct DragLayers {
        quint64 revision = 0;
        qint64 index = -1;  // of the dragged mapping in the controller's mappings
        QImage below;       // backdrop and the mappings under the dragged one
        QImage above;       // the mappings over it, on transparency
        bool hasAbove = false;
    };
    std::optional<DragLayers> dragLayers_;
};

}  // namespace tavorin

#pragma once

#include "model/canvas.h"
#include "model/mapping.h"

#include <QList>
#include <QRectF>
#include <QString>

namespace tavorin {

// How the editor frames its canvas: fitted (`zoomScale` 0), a fixed multiple of the fitted
// scale, or fitted around everything including what lies outside the canvas (`showAll`).
// `panX`/`panY` shift a zoomed canvas in view points.
struct CanvasZoom {
    double zoomScale = 0;
    bool showAll = false;
    double panX = 0;
    double panY = 0;
    bool operator==(const CanvasZoom&) const = default;

    static constexpr double kStep = 0.25;
    static constexpr double kMinimum = 0.1;
    static constexpr double kMaximum = 8.0;

    void fit();
    void showEverything();
    void setFixed(double scale);
    // The magnifier buttons: from fit to 1 + delta, else clamped to 0.1 … 8.
    void adjust(double delta);
    // What the zoom menu shows: "All", "Fit" or the percentage ("125%").
    QString label() const;
    // Whether the canvas can be panned (a fixed zoom, not show-all).
    bool isPannable() const { return !showAll && zoomScale > 0; }
};

// The union of a canvas and its mappings, in canvas pixels (doubles: the extent of a hostile
// layout may not fit in 64 bits).
struct CanvasBounds {
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
    bool operator==(const CanvasBounds&) const = default;
};

// Where the canvas is drawn in the editor's drawing area, in view points.
struct CanvasEditorMetrics {
    double canvasW = 1;
    double canvasH = 1;
    double scale = 1;
    double scaledW = 1;
    double scaledH = 1;
    double offsetX = 0;
    double offsetY = 0;
    bool operator==(const CanvasEditorMetrics&) const = default;

    static CanvasEditorMetrics compute(double viewW, double viewH, const Canvas& canvas,
                                       const QList<Mapping>& mappings, const CanvasZoom& zoom);
    static CanvasBounds allObjectsBounds(const Canvas& canvas, const QList<Mapping>& mappings);

    double viewX(double canvasX) const { return offsetX + scale * canvasX; }
    double viewY(double canvasY) const { return offsetY + scale * canvasY; }
    double canvasX(double viewX) const { return (viewX - offsetX) / scale; }
    double canvasY(double viewY) const { return (viewY - offsetY) / scale; }
    // The drawn rectangle of canvas pixels (x, y, w, h).
    QRectF viewRect(const PixelRect& rect) const;
    QRectF canvasRect() const { return {offsetX, offsetY, scaledW, scaledH}; }
};

}  // namespace tavorin

/*
 * Holds the zoom mode changes and turns a zoom, a view size, a canvas and its mappings into the
 * scale and offset that map canvas pixels to view points. fit, showEverything and setFixed each
 * start from a default CanvasZoom, so no pan or show-all flag survives a change of mode. adjust
 * clears the pan as well.
 */
#include "views/canvas_editor_metrics.h"

#include "views/canvas_editor_pixel_math.h"

#include <algorithm>

namespace tavorin {

void CanvasZoom::fit() {
    *this = CanvasZoom{};
}

void CanvasZoom::showEverything() {
    *this = CanvasZoom{};
    showAll = true;
}

void CanvasZoom::setFixed(double scale) {
    *this = CanvasZoom{};
    zoomScale = scale;
}

void CanvasZoom::adjust(double delta) {
    showAll = false;
    panX = 0;
    panY = 0;
    // From fit (zoomScale 0), a delta of 0.25 gives 1.25 without clamping; otherwise 7.9 + 0.25 is
    // clamped to 8.
    zoomScale = zoomScale != 0 ? std::clamp(zoomScale + delta, kMinimum, kMaximum) : 1 + delta;
}

QString CanvasZoom::label() const {
    if (showAll) {
        return QStringLiteral("All");
    }
    if (zoomScale == 0) {
        return QStringLiteral("Fit");
    }
    // The tiny addition keeps truncation from dropping a percent: 1.15 × 100 is 114.99999999999999
    // as a double and would show 114%.
    return QStringLiteral("%1%").arg(static_cast<qint64>(zoomScale * 100 + 1e-9));
}

CanvasBounds CanvasEditorMetrics::allObjectsBounds(const Canvas& canvas,
                                                   const QList<Mapping>& mappings) {
    using PixelMath::Wide;
    Wide left = 0;
    Wide top = 0;
    Wide right = canvas.pixelWidth;
    Wide bottom = canvas.pixelHeight;
    // Starting from the canvas rectangle, each mapping widens the union. A 1920×1080 canvas with a
    // mapping at (−100, 50, 300, 2000) gives (−100, 0, 2020, 2050).
    for (const Mapping& mapping : mappings) {
        const PixelRect& r = mapping.rect;
        left = std::min<Wide>(left, r.x);
        top = std::min<Wide>(top, r.y);
        right = std::max<Wide>(right, Wide(r.x) + r.w);
        bottom = std::max<Wide>(bottom, Wide(r.y) + r.h);
    }
    return {static_cast<double>(left), static_cast<double>(top),
            static_cast<double>(right - left), static_cast<double>(bottom - top)};
}

CanvasEditorMetrics CanvasEditorMetrics::compute(double viewW, double viewH, const Canvas& canvas,
                                                 const QList<Mapping>& mappings,
                                                 const CanvasZoom& zoom) {
    CanvasEditorMetrics m;
    // A zero-sized canvas still counts as 1 pixel, so the scale divisions below never divide by
    // zero.
    m.canvasW = static_cast<double>(std::max<qint64>(canvas.pixelWidth, 1));
    m.canvasH = static_cast<double>(std::max<qint64>(canvas.pixelHeight, 1));
    if (zoom.showAll) {
        const CanvasBounds b = allObjectsBounds(canvas, mappings);
        // Show-all fits the union with a 0.85 margin and centres the union rather than the canvas,
        // shifting by its origin. Pan plays no part here.
        m.scale = 0.85 * std::min(viewW / std::max(m.canvasW, b.w), viewH / std::max(m.canvasH, b.h));
        m.offsetX = (viewW - m.scale * b.w) / 2 - m.scale * b.x;
        m.offsetY = (viewH - m.scale * b.h) / 2 - m.scale * b.y;
    } else {
        // In a 1000×500 view a 1920×1080 canvas fits by height: 0.88 × 500/1080 ≈ 0.407, drawn
        // about 782×440 at offset (109, 30). A fixed zoom multiplies that fitted scale.
        m.scale = 0.88 * std::min(viewW / m.canvasW, viewH / m.canvasH);
        if (zoom.zoomScale > 0) {
            m.scale *= zoom.zoomScale;
        }
        m.offsetX = (viewW - m.scale * m.canvasW) / 2 + zoom.panX;
        m.offsetY = (viewH - m.scale * m.canvasH) / 2 + zoom.panY;
    }
    m.scaledW = m.scale * m.canvasW;
    m.scaledH = m.scale * m.canvasH;
    return m;
}

QRectF CanvasEditorMetrics::viewRect(const PixelRect& rect) const {
    return {viewX(static_cast<double>(rect.x)), viewY(static_cast<double>(rect.y)),
            scale * static_cast<double>(rect.w), scale * static_cast<double>(rect.h)};
}

}  // namespace tavorin

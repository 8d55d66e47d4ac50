#pragma once

#include "model/project.h"
#include "views/canvas_editor_arrangement.h"
#include "views/canvas_editor_handles.h"
#include "views/canvas_editor_metrics.h"
#include "views/canvas_editor_snapping.h"

#include <QHash>
#include <QImage>
#include <QPointF>
#include <QUuid>
#include <QWidget>

#include <optional>

namespace tavorin {

class ProjectStore;

// The drawing area of the canvas editor: the canvas with its grid, every mapping of the canvas
// as a coloured rectangle, the selected mapping's handles and the snap guides. Click to select
// (the topmost mapping wins, empty space clears), drag a body to move (snapped live in whole
// pixels, written once on release), drag a handle to resize (written on every step, one undo
// step per drag). Arrow keys nudge, Delete removes, Ctrl + wheel zooms about the pointer,
// space + drag or the middle button pans a zoomed canvas. Reads the project from the store
// and writes it only through one transaction per user action.
class CanvasEditorArea : public QWidget {
    Q_OBJECT

public:
    explicit CanvasEditorArea(ProjectStore& store, QWidget* parent = nullptr);

    void setCanvasId(const QUuid& canvasId);
    const QUuid& canvasId() const { return canvasId_; }
    // The selected mapping's id, or a null id.
    const QUuid& selectedMappingId() const { return selectedId_; }
    void setSelectedMappingId(const QUuid& id);
    // The selected mapping when it is one of this canvas's, else nothing.
    const Mapping* selectedMapping() const;
    const std::optional<Canvas>& canvas() const { return canvas_; }
    const QList<Mapping>& mappings() const { return mappings_; }
    const Source* sourceFor(const Mapping& mapping) const;

    const CanvasEditorMetrics& metrics() const { return metrics_; }
    const CanvasZoom& zoom() const { return zoom_; }
    bool showGrid() const { return showGrid_; }
    bool snapEnabled() const { return snapEnabled_; }
    const SnapGuides& snapGuides() const { return guides_; }
    QPointF dragOffset() const { return dragOffset_; }
    // A move, resize or pan is under way.
    bool isDragging() const { return gesture_ != Gesture::none; }

    void setShowGrid(bool on);
    void setSnapEnabled(bool on);
    void fitCanvas();
    void showAllObjects();
    void setZoomScale(double scale);
    void adjustZoom(double delta);

    void align(CanvasEditorArrangement::Alignment alignment);
    void place(CanvasEditorArrangement::Placement placement);
    void reorder(CanvasEditorArrangement::Order order);

    // The topmost mapping drawn under a point of the area.
    std::optional<Mapping> hitTest(const QPointF& at) const;

signals:
    void selectionChanged(const QUuid& mappingId);
    void gestureEnded();
    // Zoom, grid, snapping or the selected mapping's rectangle changed.
    void editorStateChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    enum class Gesture { none, pressedBody, movingBody, pressedHandle, resizing, panning };

    void reload();
    void recomputeMetrics();
    void zoomChanged();
    const SnapTargets& targets();
    QRectF drawnRect(const Mapping& mapping) const;
    QRectF shownRect(const Mapping& mapping) const;
    QRect repaintRect(const QRectF& drawn) const;
    QRegion guideRegion(const SnapGuides& guides) const;

    void startGesture(QMouseEvent* event);
    void moveBody(const QPointF& translation);
    void resizeStep(const QPointF& translation);
    void finishBody(const QPointF& translation);
    void pan(const QPointF& to);
    void hover(const QPointF& at);
    void nudge(qint64 dx, qint64 dy, bool repeated);
    void removeSelected();
    void commitRect(const QUuid& mappingId, const PixelRect& rect, const QString& action,
                    const QString& mergeKey = {});
    PixelRect proposedMove(const QPointF& translation) const;

    void paintScene(QPainter& painter, const QRegion& dirty);
    void paintMappings(QPainter& painter, const QRegion& dirty, qint64 from, qint64 to) const;
    void paintOverlays(QPainter& painter) const;
    void paintDragFrame(QPainter& painter, const QRegion& dirty);
    const QImage& backdrop();
    QImage layerImage() const;
    void makeDragLayers();
    void dropDragLayers();
    void paintCanvas(QPainter& painter) const;
    void paintGrid(QPainter& painter, const QRectF& dirty) const;
    void paintMapping(QPainter& painter, const Mapping& mapping, qint64 index) const;
    void paintMappingText(QPainter& painter, const Mapping& mapping, const QRectF& drawn,
                          const QColor& colour, bool inside) const;
    void paintHandles(QPainter& painter, const QRectF& drawn) const;
    void paintGuides(QPainter& painter) const;
    void paintCanvasLabel(QPainter& painter) const;

    ProjectStore& store_;
    QUuid canvasId_;
    std::optional<Canvas> canvas_;
    QList<Mapping> mappings_;
    QHash<QUuid, Source> sources_;
    std::optional<SnapTargets> targets_;
    QUuid targetsExclude_;

    QUuid selectedId_;
    QUuid hoveredId_;
    CanvasZoom zoom_;
    bool showGrid_ = true;
    bool snapEnabled_ = true;
    CanvasEditorMetrics metrics_;

    Gesture gesture_ = Gesture::none;
    QPointF pressAt_;
    QPointF panStart_;
    PixelRect originalRect_;
    QUuid gestureMappingId_;
    std::optional<HandlePosition> activeHandle_;
    QPointF dragOffset_;
    SnapGuides guides_;
    bool spaceHeld_ = false;
    int gestureSerial_ = 0;
    QString nudgeKey_;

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
        qint64 index = -1;  // of the dragged mapping in mappings_
        QImage below;       // backdrop and the mappings under the dragged one
        QImage above;       // the mappings over it, on transparency
        bool hasAbove = false;
    };
    std::optional<DragLayers> dragLayers_;
};

}  // namespace tavorin

#pragma once

#include "model/detected_source.h"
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

#include <functional>
#include <optional>

class QMenu;

namespace tavorin {

class ProjectStore;

// The drawing area of the canvas editor: the canvas with its grid, every mapping of the canvas
// as a coloured rectangle, the selected mapping's handles and the snap guides. Click to select
// (the topmost mapping wins, empty space clears), Shift- or Ctrl-click to add or take away, drag
// on empty canvas for a rubber band; drag a body to move the selection (snapped live in whole
// pixels, written once on release; Alt suspends snapping), drag a handle to resize (written on
// every step, one undo step per drag). Arrow keys nudge, Delete removes, Ctrl+A selects all,
// Escape clears, Ctrl+C / Ctrl+V / Ctrl+D copy, paste and duplicate, Ctrl+0 fits, Ctrl+1 is
// 100 %, Ctrl+= and Ctrl+- step the zoom, Ctrl + wheel zooms about the pointer, Space + drag
// (wherever the keyboard focus is, while the pointer is over the area) or the middle button pans
// a zoomed canvas; a right click opens the mapping's or the canvas's menu. Reads the project
// from the store and writes it only through one transaction per user action.
class CanvasEditorArea : public QWidget {
    Q_OBJECT

public:
    using Detected = std::function<QList<DetectedSource>()>;

    explicit CanvasEditorArea(ProjectStore& store, QWidget* parent = nullptr);
    ~CanvasEditorArea() override;

    void setCanvasId(const QUuid& canvasId);
    const QUuid& canvasId() const { return canvasId_; }
    // The mapping selected last, or a null id.
    const QUuid& selectedMappingId() const { return selectedId_; }
    // Selects only this mapping (a null id clears the selection).
    void setSelectedMappingId(const QUuid& id);
    // Every selected mapping, the one selected last at the end.
    const QList<QUuid>& selectedMappingIds() const { return selection_; }
    void setSelection(const QList<QUuid>& ids);
    bool isSelected(const QUuid& id) const { return selection_.contains(id); }
    // The mapping selected last when it is one of this canvas's, else nothing.
    const Mapping* selectedMapping() const;
    // The selected mappings of this canvas, in drawing order.
    QList<Mapping> selectedMappings() const;
    // Discovered sources offered by the mapping menu's "Change Source".
    void setDetectedSources(Detected detected) { detected_ = std::move(detected); }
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

    // One mapping aligns to the canvas, several align among themselves.
    void align(CanvasEditorArrangement::Alignment alignment);
    void distribute(bool horizontally);
    void place(CanvasEditorArrangement::Placement placement);
    void reorder(CanvasEditorArrangement::Order order);

    void selectAll();
    void clearSelection() { setSelectedMappingId({}); }
    void removeSelected();
    // The selection as text on the system clipboard.
    void copySelection();
    // The clipboard's mappings onto this canvas, selected afterwards.
    void paste();
    void duplicateSelection();
    // Whether the clipboard holds mappings.
    static bool canPaste();
    // The menu a right click at `at` opens; the caller owns it.
    QMenu* contextMenu(const QPointF& at);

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
    void contextMenuEvent(QContextMenuEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Gesture { none, pressedBody, movingBody, pressedHandle, resizing, panning, pressedBand, banding };

    void reload();
    void recomputeMetrics();
    void zoomChanged();
    const SnapTargets& targets();
    QRectF drawnRect(const Mapping& mapping) const;
    QRectF shownRect(const Mapping& mapping) const;
    QRect repaintRect(const QRectF& drawn) const;
    QRegion guideRegion(const SnapGuides& guides) const;
    QRegion movingRegion() const;

    void startGesture(QMouseEvent* event);
    void pressOnMapping(const Mapping& hit, bool toggle);
    void moveBody(const QPointF& translation);
    void resizeStep(const QPointF& translation);
    void finishBody(const QPointF& translation);
    void band(const QPointF& to);
    bool snapping() const { return snapEnabled_ && !altHeld_; }
    qint64 snapThreshold() const;
    bool handleShortcut(QKeyEvent* event);
    bool spaceKey(QEvent* event);
    void setSpaceHeld(bool held);
    void rearrange(const QList<Mapping>& mappings, const QString& action,
                   const std::function<QList<PixelRect>(const QList<PixelRect>&)>& arrange);
    void commitRects(const QHash<QUuid, PixelRect>& rects, const QString& action,
                     const QString& mergeKey = {});
    void pan(const QPointF& to);
    void hover(const QPointF& at);
    void nudge(qint64 dx, qint64 dy, bool repeated);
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
    QList<QUuid> targetsExclude_;

    QUuid selectedId_;
    QList<QUuid> selection_;
    QUuid hoveredId_;
    Detected detected_;
    CanvasZoom zoom_;
    bool showGrid_ = true;
    bool snapEnabled_ = true;
    CanvasEditorMetrics metrics_;

    Gesture gesture_ = Gesture::none;
    QPointF pressAt_;
    QPointF panStart_;
    PixelRect originalRect_;  // of the dragged mapping, or the union of a dragged selection
    QHash<QUuid, PixelRect> originalRects_;
    QUuid gestureMappingId_;
    QList<QUuid> gestureExcluded_;  // the mappings the gesture moves
    bool collapseOnClick_ = false;  // a plain click inside a selection keeps only that mapping
    QList<QUuid> bandBase_;
    QRectF bandRect_;
    bool altHeld_ = false;
    bool pointerInside_ = false;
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

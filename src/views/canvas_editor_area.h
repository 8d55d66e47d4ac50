#pragma once

#include "model/detected_source.h"
#include "model/project.h"
#include "store/project_change.h"
#include "views/canvas_editor_arrangement.h"
#include "views/canvas_editor_controller.h"
#include "views/canvas_editor_painter.h"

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
// Escape clears (during a drag it puts everything back as it was before the press), Ctrl+C /
// Ctrl+V / Ctrl+D copy, paste and duplicate, Ctrl+0 fits, Ctrl+1 is 100 %, Ctrl+= and Ctrl+-
// step the zoom, Ctrl + wheel zooms about the pointer, Space + drag (wherever the keyboard focus
// is, while the pointer is over the area) or the middle button pans a zoomed canvas; a right
// click opens the mapping's or the canvas's menu. Reads the project from the store and writes it
// only through one transaction per user action. The gestures are the CanvasEditorController's
// and the drawing the CanvasEditorPainter's; this widget forwards the events and carries out
// what comes back.
class CanvasEditorArea : public QWidget {
    Q_OBJECT

public:
    using Detected = std::function<QList<DetectedSource>()>;

    explicit CanvasEditorArea(ProjectStore& store, QWidget* parent = nullptr);
    ~CanvasEditorArea() override;

    void setCanvasId(const QUuid& canvasId);
    const QUuid& canvasId() const { return controller_.canvasId(); }
    // The mapping selected last, or a null id.
    const QUuid& selectedMappingId() const { return controller_.selectedMappingId(); }
    // Selects only this mapping (a null id clears the selection).
    void setSelectedMappingId(const QUuid& id);
    // Every selected mapping, the one selected last at the end.
    const QList<QUuid>& selectedMappingIds() const { return controller_.selectedMappingIds(); }
    void setSelection(const QList<QUuid>& ids);
    bool isSelected(const QUuid& id) const { return controller_.isSelected(id); }
    // The mapping selected last when it is one of this canvas's, else nothing.
    const Mapping* selectedMapping() const { return controller_.selectedMapping(); }
    // The selected mappings of this canvas, in drawing order.
    QList<Mapping> selectedMappings() const { return controller_.selectedMappings(); }
    // Discovered sources offered by the mapping menu's "Change Source".
    void setDetectedSources(Detected detected) { detected_ = std::move(detected); }
    const std::optional<Canvas>& canvas() const { return controller_.canvas(); }
    const QList<Mapping>& mappings() const { return controller_.mappings(); }
    const Source* sourceFor(const Mapping& mapping) const { return controller_.sourceFor(mapping); }

    const CanvasEditorMetrics& metrics() const { return controller_.metrics(); }
    const CanvasZoom& zoom() const { return controller_.zoom(); }
    bool showGrid() const { return controller_.showGrid(); }
    bool showSegments() const { return controller_.showSegments(); }
    bool snapEnabled() const { return controller_.snapEnabled(); }
    const SnapGuides& snapGuides() const { return controller_.snapGuides(); }
    QPointF dragOffset() const { return controller_.dragOffset(); }
    // A move, resize or pan is under way.
    bool isDragging() const { return controller_.isDragging(); }

    void setShowGrid(bool on);
    void setShowSegments(bool on);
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
    std::optional<Mapping> hitTest(const QPointF& at) const { return controller_.hitTest(at); }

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
    // The store's change notice: the editor reads its canvas's records again.
    void projectChanged(const ProjectChange& change);
    // Does what the controller asks after an event.
    void apply(const CanvasEditorOutcome& outcome);
    void runCommand(CanvasEditorOutcome::Command command, const QList<QUuid>& ids);
    bool spaceKey(QEvent* event);

    ProjectStore& store_;
    CanvasEditorController controller_;
    CanvasEditorPainter painter_{controller_};
    Detected detected_;
    bool pointerInside_ = false;
};

}  // namespace tavorin

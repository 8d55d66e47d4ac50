#pragma once

#include "model/project.h"
#include "views/canvas_editor_arrangement.h"
#include "views/canvas_editor_handles.h"
#include "views/canvas_editor_metrics.h"
#include "views/canvas_editor_snapping.h"

#include <QHash>
#include <QPointF>
#include <QRegion>
#include <QSize>
#include <QUuid>

#include <functional>
#include <optional>

namespace tavorin {

// A pointer event of the drawing area, in its coordinates.
struct CanvasEditorPointer {
    QPointF at;
    Qt::MouseButton button = Qt::LeftButton;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

struct CanvasEditorKey {
    int key = 0;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    bool autoRepeat = false;
};

// What the widget does after an event: the store transactions to run (in order), a command
// that needs the store's own edits or the clipboard, what to repaint, the cursor and the
// notices to send.
struct CanvasEditorOutcome {
    struct Transaction {
        QString action;
        QString mergeKey;
        std::function<void(Project&)> change;
    };
    enum class Command { none, copy, paste, duplicate, remove };
    enum class Cursor { keep, unset, set };

    QList<Transaction> transactions;
    Command command = Command::none;
    QList<QUuid> commandIds;  // the mappings a copy, duplicate or remove is about
    QRegion repaint;
    bool repaintAll = false;
    Cursor cursor = Cursor::keep;
    Qt::CursorShape cursorShape = Qt::ArrowCursor;
    bool selectionChanged = false;
    bool editorStateChanged = false;
    bool gestureEnded = false;
    bool accepted = true;  // the event was the editor's

    void merge(const CanvasEditorOutcome& later);
};

// The canvas editor's gestures and keys without a widget: presses, moves, releases, keys and
// wheel turns in (positions in the drawing area's coordinates, framed by the zoom it holds),
// store transactions, commands and a repaint region out. Holds the canvas's records as last
// loaded, the selection, the zoom and the gesture under way.
class CanvasEditorController {
public:
    using Outcome = CanvasEditorOutcome;

    // A segment of the canvas's wall splits as the editor outlines it: where it lies and the
    // label of the output it names.
    struct SegmentOutline {
        PixelRect rect;
        QString outputLabel;
        bool operator==(const SegmentOutline&) const = default;
    };

    // The canvas shown; a new canvas is fitted and its selection cleared.
    Outcome setCanvas(const QUuid& canvasId, const Project& project);
    // The project after a change: the canvas's records again, the selection kept where it can.
    Outcome load(const Project& project);
    Outcome setSize(const QSize& size);

    Outcome setSelection(const QList<QUuid>& ids);
    Outcome setSelectedMappingId(const QUuid& id);
    Outcome selectAll();
    Outcome setShowGrid(bool on);
    // Outlines each segment of the canvas's wall splits with its output's name (off at first).
    Outcome setShowSegments(bool on);
    Outcome setSnapEnabled(bool on);
    Outcome fitCanvas();
    Outcome showAllObjects();
    Outcome setZoomScale(double scale);
    Outcome adjustZoom(double delta);

    Outcome press(const CanvasEditorPointer& pointer);
    Outcome move(const CanvasEditorPointer& pointer);
    Outcome release(const CanvasEditorPointer& pointer);
    Outcome wheel(const QPointF& at, double notches, Qt::KeyboardModifiers modifiers);
    Outcome leave();
    // Keys pressed while the area has the focus; `accepted` false when the key is not the
    // editor's.
    Outcome keyPress(const CanvasEditorKey& key);
    // Whether a key is the editor's even where a window shortcut uses it.
    bool wantsKey(const CanvasEditorKey& key) const;
    Outcome setSpaceHeld(bool held);
    bool spaceHeld() const { return spaceHeld_; }

    Outcome nudge(qint64 dx, qint64 dy, bool repeated);
    Outcome align(CanvasEditorArrangement::Alignment alignment);
    Outcome distribute(bool horizontally);
    Outcome place(CanvasEditorArrangement::Placement placement);
    Outcome reorder(CanvasEditorArrangement::Order order);
    Outcome removeSelected();
    Outcome copySelection() const;
    Outcome paste() const;
    Outcome duplicateSelection() const;

    const QUuid& canvasId() const { return canvasId_; }
    const std::optional<Canvas>& canvas() const { return canvas_; }
    const QList<Mapping>& mappings() const { return mappings_; }
    const Source* sourceFor(const Mapping& mapping) const;
    const QUuid& selectedMappingId() const { return selectedId_; }
    const QList<QUuid>& selectedMappingIds() const { return selection_; }
    bool isSelected(const QUuid& id) const { return selection_.contains(id); }
    const Mapping* selectedMapping() const;
    QList<Mapping> selectedMappings() const;
    const QUuid& hoveredMappingId() const { return hoveredId_; }
    const QSize& size() const { return size_; }
    const CanvasEditorMetrics& metrics() const { return metrics_; }
    const CanvasZoom& zoom() const { return zoom_; }
    bool showGrid() const { return showGrid_; }
    bool showSegments() const { return showSegments_; }
    const QList<SegmentOutline>& segments() const { return segments_; }
    bool snapEnabled() const { return snapEnabled_; }
    const SnapGuides& snapGuides() const { return guides_; }
    QPointF dragOffset() const { return dragOffset_; }
    bool isDragging() const { return gesture_ != Gesture::none; }
    bool isMovingBody() const { return gesture_ == Gesture::movingBody; }
    // The rubber band being drawn, or an empty rectangle.
    QRectF band() const { return gesture_ == Gesture::banding ? bandRect_ : QRectF(); }
    // Grows whenever what lies still under a drag may have changed (records, selection, framing).
    quint64 sceneRevision() const { return sceneRevision_; }

    // A mapping's rectangle in the area, and where it shows now (moved by a drag under way,
    // never smaller than a few points).
    QRectF drawnRect(const Mapping& mapping) const;
    QRectF shownRect(const Mapping& mapping) const;
    // The topmost mapping drawn under a point of the area.
    std::optional<Mapping> hitTest(const QPointF& at) const;
    // What shows of a mapping and its label, handles and text, to repaint.
    QRect mappingRepaintBox(const Mapping& mapping) const;
    QRegion guideRegion(const SnapGuides& guides) const;

private:
    void loadSegments(const Project& project);
    enum class Gesture {
        none,
        pressedBody,
        movingBody,
        pressedHandle,
        resizing,
        panning,
        pressedBand,
        banding
    };

    Outcome reloadFrom(const Project& project);
    void recomputeMetrics();
    Outcome zoomChanged();
    const SnapTargets& targets();
    bool snapping() const { return snapEnabled_ && !altHeld_; }
    qint64 snapThreshold() const;
    QRegion movingRegion() const;
    PixelRect proposedMove(const QPointF& translation) const;

    void pressOnMapping(const Mapping& hit, bool toggle, Outcome& out);
    void moveBody(const QPointF& translation, Outcome& out);
    void resizeStep(const QPointF& translation, Outcome& out);
    void finishBody(const QPointF& translation, Outcome& out);
    void band(const QPointF& to, Outcome& out);
    void pan(const QPointF& to, Outcome& out);
    void hover(const QPointF& at, Outcome& out);
    Outcome cancelGesture();
    void endGesture();
    Outcome shortcut(const CanvasEditorKey& key);
    static Outcome::Transaction rectsTransaction(const QHash<QUuid, PixelRect>& rects,
                                                 const QString& action,
                                                 const QString& mergeKey = {});
    Outcome rearrange(
        const QList<Mapping>& mappings, const QString& action,
        const std::function<QList<PixelRect>(const QList<PixelRect>&)>& arrange) const;
    QList<QUuid> selectedIds() const;

    QUuid canvasId_;
    std::optional<Canvas> canvas_;
    QList<Mapping> mappings_;
    QHash<QUuid, Source> sources_;
    QList<SegmentOutline> segments_;
    std::optional<SnapTargets> targets_;
    QList<QUuid> targetsExclude_;
    QSize size_;
    quint64 sceneRevision_ = 0;

    QUuid selectedId_;
    QList<QUuid> selection_;
    QUuid hoveredId_;
    CanvasZoom zoom_;
    bool showGrid_ = true;
    bool showSegments_ = false;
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
    std::optional<HandlePosition> activeHandle_;
    QPointF dragOffset_;
    SnapGuides guides_;
    bool spaceHeld_ = false;
    int gestureSerial_ = 0;
    QString nudgeKey_;
    QString resizeKey_;
};

}  // namespace tavorin

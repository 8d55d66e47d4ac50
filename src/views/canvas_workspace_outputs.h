#pragma once

#include "model/detected_output.h"
#include "render/canvas_renderer.h"
#include "views/canvas_workspace_model.h"

#include <QFrame>
#include <QHash>
#include <QImage>
#include <QPointer>

#include <functional>
#include <optional>

class QMenu;
class QVBoxLayout;

namespace tavorin {

class LivePreview;
class ProjectStore;

// The workspace's "Outputs" card: the outputs routed to the canvas with their engine status,
// GO / LIVE, the enabled switch and remove-route; "Go live all" / "Stop all"; the add-output
// menu; and a preview of what one output receives, at most 480 pixels wide.
class CanvasWorkspaceOutputs : public QFrame {
    Q_OBJECT

public:
    using Frames = std::function<QHash<QUuid, BgraFrame>()>;
    using DetectedOutputs = std::function<QList<DetectedOutput>()>;

    CanvasWorkspaceOutputs(ProjectStore& store, Frames frames, QWidget* parent = nullptr);

    void display(const QUuid& canvasId, const OutputStatusById& statuses);
    // What discovery finds: outputs of the types that are not created from nothing (the
    // machine's screens) are offered in the add-output menu.
    void setDetectedOutputs(DetectedOutputs detected) { detectedOutputs_ = std::move(detected); }
    // Shows new engine statuses in the rows already listed, without rebuilding the card (the
    // engines report several times a second while live).
    void showStatuses(const OutputStatusById& statuses);
    // The picture the preview shows for an output: its first route's canvas at the preview size,
    // or, for a wall output, its segment as it is sent.
    std::optional<QImage> renderPreview(const QUuid& outputId) const;
    const QUuid& previewingOutputId() const { return previewingOutputId_; }
    // New frames arrived: the open output preview follows them.
    void showNewFrames();

private:
    static constexpr int kSegmentPreviewWidth = 480;

    std::optional<QImage> segmentPreview(CanvasRenderer::RenderInput input, const PixelRect& segment,
                                         const Output& output) const;
    void rebuild();
    void showCounts(const QList<Output>& routed);
    QWidget* header(const QList<Output>& routed);
    QWidget* outputRow(const Output& output);
    void showStatus(QWidget& row, const Output& output) const;
    QWidget* previewPanel(const QUuid& outputId);
    QMenu* addOutputMenu(QWidget* owner);
    void fillAddOutputMenu(QMenu* menu);

    ProjectStore& store_;
    Frames frames_;
    DetectedOutputs detectedOutputs_;
    CanvasRenderer renderer_;
    QUuid canvasId_;
    OutputStatusById statuses_;
    QUuid previewingOutputId_;
    QVBoxLayout* content_;
    QPointer<LivePreview> preview_;
};

}  // namespace tavorin

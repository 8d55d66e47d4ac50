#pragma once

#include "app/canvas_row.h"
#include "app/canvas_selection.h"
#include "app/output_status_bar_model.h"
#include "views/canvas_workspace_view.h"

#include <QWidget>

class QStackedWidget;

namespace tavorin {

class CanvasSidebar;
class OutputStatusBar;
class ProjectStore;
struct ProjectChange;
class SelectCanvasView;

// The content of a document window: the canvas sidebar beside the detail column, which
// shows the selected canvas (or an invitation to pick or create one) above the output status
// bar. Keeps the selection valid as the canvases change.
class ContentView : public QWidget {
    Q_OBJECT

public:
    using FrameSource = CanvasWorkspaceView::Frames;
    using DetectedSources = CanvasWorkspaceView::Detected;

    ContentView(ProjectStore& store, FrameSource frames, DetectedSources detected = {},
                QWidget* parent = nullptr);

    const std::optional<QUuid>& selectedCanvasId() const { return selection_.selectedId(); }
    void selectCanvas(const QUuid& id);
    void setOutputStatuses(const OutputStatusTable& statuses);
    // Draws the open source and output previews again, for frames that arrived since.
    void refreshPreview();

    CanvasSidebar& sidebar() const { return *sidebar_; }
    CanvasWorkspaceView& workspace() const { return *workspace_; }
    OutputStatusBar& statusBar() const { return *statusBar_; }

private:
    QWidget* makeDetailColumn();
    void createCanvas();
    void deleteSelectedCanvas();
    void projectChanged(const ProjectChange& change);
    void showSelection();
    void showSidebarRows();

    ProjectStore& store_;
    CanvasSelection selection_;
    CanvasSidebar* sidebar_;
    QStackedWidget* detail_ = nullptr;
    CanvasWorkspaceView* workspace_ = nullptr;
    SelectCanvasView* emptyState_ = nullptr;
    OutputStatusBar* statusBar_ = nullptr;
    OutputStatusTable statuses_;
    std::optional<std::pair<QList<CanvasRow>, std::optional<QUuid>>> shownRows_;
};

}  // namespace tavorin

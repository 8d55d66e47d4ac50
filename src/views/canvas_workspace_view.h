#pragma once

#include "model/detected_source.h"
#include "render/bgra_buffer.h"
#include "views/canvas_workspace_model.h"

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QScrollArea>

#include <functional>

class QLineEdit;

namespace tavorin {

class CanvasEditorView;
class CanvasWorkspaceDiagnostics;
class CanvasWorkspaceOutputs;
class CanvasWorkspaceSources;
class ProjectStore;
struct ProjectChange;

// Everything about one canvas on one scrolling page: its name and size, the interactive
// editor in a card whose height the user drags (180 … 800 points), the issues and engine
// errors that concern it, its sources and its outputs. The selection is shared by the editor,
// the mapping list and the mapping fields.
class CanvasWorkspaceView : public QScrollArea {
    Q_OBJECT

public:
    using Frames = std::function<QHash<QUuid, BgraFrame>()>;
    using Detected = std::function<QList<DetectedSource>()>;

    CanvasWorkspaceView(ProjectStore& store, Frames frames, Detected detected = {},
                        QWidget* parent = nullptr);
    // Stops listening to the header fields first: a focused field that loses focus while the
    // view is torn down must not commit into the store.
    ~CanvasWorkspaceView() override;

    // Showing the canvas already shown does nothing: the view follows the store by itself.
    void showCanvas(const QUuid& canvasId);
    const QUuid& canvasId() const { return canvasId_; }
    void setStatuses(const OutputStatusById& statuses);
    void setSelectedMappingId(const QUuid& id);
    const QUuid& selectedMappingId() const { return selectedId_; }
    double editorHeight() const { return editorHeight_; }
    // New frames arrived: the open source and output previews follow them (at up to 15
    // pictures a second, while shown).
    void refreshPreviews();

    CanvasEditorView& editor() const { return *editor_; }
    CanvasWorkspaceSources& sources() const { return *sources_; }
    CanvasWorkspaceOutputs& outputs() const { return *outputs_; }
    CanvasWorkspaceDiagnostics& diagnostics() const { return *diagnostics_; }

private:
    QWidget* makeHeader();
    QWidget* makeEditorCard();
    void setEditorHeight(double height);
    void followEditorSelection();
    void projectChanged(const ProjectChange& change);
    bool concernsCards(const ProjectChange& change) const;
    void refreshHeader();
    void refreshCards();
    void refreshDiagnostics();
    void commitCanvasField(QLineEdit* field);

    ProjectStore& store_;
    QUuid canvasId_;
    QUuid selectedId_;
    OutputStatusById statuses_;
    double editorHeight_ = 400;
    double gripStartHeight_ = 400;
    QWidget* header_ = nullptr;
    QLineEdit* nameField_ = nullptr;
    QLineEdit* widthField_ = nullptr;
    QLineEdit* heightField_ = nullptr;
    QWidget* editorCard_ = nullptr;
    CanvasEditorView* editor_ = nullptr;
    CanvasWorkspaceDiagnostics* diagnostics_ = nullptr;
    CanvasWorkspaceSources* sources_ = nullptr;
    CanvasWorkspaceOutputs* outputs_ = nullptr;
    bool cardsBehind_ = false;
    QElapsedTimer sinceCardRefresh_;
};

}  // namespace tavorin

#pragma once

#include "views/canvas_workspace_model.h"

#include <QFrame>

class QVBoxLayout;

namespace tavorin {

// The workspace's "Issues" card: engine errors of the canvas's outputs, then the validation
// issues that concern the canvas, then the sources on it whose embedded image does not decode,
// each in plain words. Hidden when there is nothing to show.
class CanvasWorkspaceDiagnostics : public QFrame {
    Q_OBJECT

public:
    explicit CanvasWorkspaceDiagnostics(QWidget* parent = nullptr);

    void display(const Project& project, const QList<ValidationIssue>& issues, const QUuid& canvasId,
              const OutputStatusById& statuses);

private:
    QWidget* engineErrorRow(const CanvasWorkspaceModel::EngineError& error);
    QWidget* issueRow(const ValidationIssue& issue, const Project& project);
    QWidget* imageProblemRow(const CanvasWorkspaceModel::ImageProblem& problem);
    QWidget* messageRow(const QString& symbol, const QColor& colour, const QString& text);

    QVBoxLayout* rows_;
};

}  // namespace tavorin

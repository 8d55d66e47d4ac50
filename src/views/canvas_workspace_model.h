#pragma once

#include "model/project.h"
#include "outputs/output_engine_status.h"
#include "render/output_render_context.h"
#include "store/validation_issue.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace tavorin {

// Engine statuses by output id (outputs without an entry have no status).
using OutputStatusById = QHash<QUuid, OutputEngineStatus>;

// What the canvas workspace derives from the project, the issues and the engine statuses.
namespace CanvasWorkspaceModel {

inline constexpr double kMinimumEditorHeight = 180;
inline constexpr double kMaximumEditorHeight = 800;

QList<Mapping> canvasMappings(const Project& project, const QUuid& canvasId);
// The outputs some route of the canvas names, each once, in project order.
QList<Output> routedOutputs(const Project& project, const QUuid& canvasId);
QList<Output> unroutedOutputs(const Project& project, const QUuid& canvasId);
// The outputs that show the canvas: those some route of it names and those a segment of its
// wall split feeds (see segmentFeedOf), each once, in project order.
QList<Output> outputsShowing(const Project& project, const QUuid& canvasId);
// "Segment 2 of Lobby" for an output that a segment feeds and no route does: the segment's
// number from 1 in its split and the name of the split's canvas (splits have no name of their
// own). Empty for any other output.
QString segmentFeedText(const Project& project, const QUuid& outputId);
// The id of the first route from the canvas to the output.
std::optional<QUuid> firstRoute(const Project& project, const QUuid& canvasId, const QUuid& outputId);

// The editor card's height while its grip is dragged `dragged` points down from `start`.
double editorHeight(double start, double dragged);
// The placeholder sizes the add-source menu offers: 1920 × 1080, and the canvas's size too
// when it differs.
QList<PixelSize> placeholderSizes(const Canvas* canvas);

std::optional<OutputEngineStatus> statusFor(const Output& output, const OutputStatusById& statuses);
OutputEngineState stateFor(const Output& output, const OutputStatusById& statuses);
QString statusLabel(const Output& output, const OutputStatusById& statuses);
// The status row's tooltip when the engine says more than its detail: the detail, then its
// info as "key: value" lines; empty otherwise.
QString statusToolTip(const Output& output, const OutputStatusById& statuses);
QString typeLabel(OutputType type);
QString outputSymbol(OutputType type);
QString sourceSymbol(const Source* source);

// "Go live all" turns every routed output enabled and live; "Stop all" (when all were live)
// takes them off live and leaves them enabled.
bool allLive(const QList<Output>& routed);
void switchAll(Project& project, const QList<Output>& routed);
// "GO" enables and makes live; "LIVE" takes off live.
void toggleLive(Project& project, const QUuid& outputId);
int liveCount(const QList<Output>& routed);
// The enabled live outputs among `outputs`: those whose engine reports an error, and the
// others.
struct LiveCounts {
    int live = 0;
    int error = 0;
    bool operator==(const LiveCounts&) const = default;
};
LiveCounts liveCounts(const QList<Output>& outputs, const OutputStatusById& statuses);

// The output preview's picture size: the output's resolution (else the canvas's size),
// scaled down to at most 480 pixels wide.
PixelSize previewSize(const Output& output, const Canvas& canvas);

// The issues that concern the canvas, in order.
QList<ValidationIssue> canvasIssues(const Project& project, const QList<ValidationIssue>& issues,
                                    const QUuid& canvasId);
struct EngineError {
    Output output;
    OutputEngineStatus status;
};
QList<EngineError> engineErrors(const QList<Output>& routed, const OutputStatusById& statuses);
// A source shown on the canvas whose embedded image does not decode, and why.
struct ImageProblem {
    Source source;
    QString reason;
};
// Each such source once, in project order. Decoding is remembered, so asking again is cheap.
QList<ImageProblem> imageProblems(const Project& project, const QUuid& canvasId);
QString imageProblemMessage(const ImageProblem& problem);
// "key: value" lines of a status's info, sorted by key.
QStringList infoLines(const OutputEngineStatus& status);

QString friendlyIssueMessage(const ValidationIssue& issue, const Project& project);
QString issueSymbol(const ValidationIssue& issue);
enum class Severity { red, orange, yellow };
Severity issueSeverity(const ValidationIssue& issue);

}  // namespace CanvasWorkspaceModel
}  // namespace tavorin

/*
 * Functions that derive what the canvas workspace shows from a Project, the validation issues and
 * the engine statuses, plus the few edits the workspace makes to outputs. Most of them filter
 * project lists by canvas id and keep project order. Routes and wall-split segments decide which
 * outputs belong to a canvas. Status lookups go through statusFor, which treats an output whose
 * type has no built-in engine as having no status, so labels, states, counts and errors derived
 * from it all follow that rule. switchAll and toggleLive change a Project in place; the outputs
 * card calls them through ProjectStore::switchOutputs.
 */
#include "views/canvas_workspace_model.h"

#include "io/builtin/builtin_technologies.h"
#include "model/segment_feed.h"
#include "store/record_lookup.h"

#include <QSet>

#include <algorithm>

namespace tavorin::CanvasWorkspaceModel {

using Kind = ValidationIssue::Kind;

// Copies of the canvas's mappings, in project order; the result is empty when none match.
QList<Mapping> canvasMappings(const Project& project, const QUuid& canvasId) {
    QList<Mapping> result;
    for (const Mapping& m : project.mappings) {
        if (m.canvasId == canvasId) {
            result.append(m);
        }
    }
    return result;
}

namespace {

// Ids of the outputs that any route of the canvas names. Being a set, it folds several routes to
// the same output into one id.
QSet<QUuid> routedIds(const Project& project, const QUuid& canvasId) {
    QSet<QUuid> ids;
    for (const CanvasOutputRoute& r : project.routes) {
        if (r.canvasId == canvasId) {
            ids.insert(r.outputId);
        }
    }
    return ids;
}

// Keeps project order. The seen check applies only when routed is true, so in that mode an id
// listed twice in project.outputs is kept once.
QList<Output> outputsWhere(const Project& project, const QUuid& canvasId, bool routed) {
    const QSet<QUuid> ids = routedIds(project, canvasId);
    QList<Output> result;
    QSet<QUuid> seen;
    for (const Output& o : project.outputs) {
        if (ids.contains(o.id) == routed && !(routed && seen.contains(o.id))) {
            result.append(o);
            seen.insert(o.id);
        }
    }
    return result;
}

}  // namespace

QList<Output> routedOutputs(const Project& project, const QUuid& canvasId) {
    return outputsWhere(project, canvasId, true);
}

QList<Output> unroutedOutputs(const Project& project, const QUuid& canvasId) {
    return outputsWhere(project, canvasId, false);
}

// An output shows the canvas when a route of the canvas names it, or when segmentFeedOf reports a
// feed from this canvas. seen keeps each id once, even if the project lists it twice.
QList<Output> outputsShowing(const Project& project, const QUuid& canvasId) {
    const QSet<QUuid> routed = routedIds(project, canvasId);
    QList<Output> result;
    QSet<QUuid> seen;
    for (const Output& o : project.outputs) {
        const std::optional<SegmentFeed> feed = segmentFeedOf(project, o.id);
        const bool shows = routed.contains(o.id) || (feed && feed->canvasId == canvasId);
        if (shows && !seen.contains(o.id)) {
            result.append(o);
            seen.insert(o.id);
        }
    }
    return result;
}

// segmentIndex counts from zero, so index 1 reads "Segment 2". A feed whose canvas id no longer
// resolves reads "Unknown Canvas".
QString segmentFeedText(const Project& project, const QUuid& outputId) {
    const std::optional<SegmentFeed> feed = segmentFeedOf(project, outputId);
    if (!feed) {
        return {};
    }
    const Canvas* canvas = findById(project.canvases, feed->canvasId);
    return QStringLiteral("Segment %1 of %2")
        .arg(feed->segmentIndex + 1)
        .arg(canvas != nullptr ? canvas->name : QStringLiteral("Unknown Canvas"));
}

// Returns the earliest matching route in project order. With two routes to the same output,
// removing the one found leaves the other in place.
std::optional<QUuid> firstRoute(const Project& project, const QUuid& canvasId, const QUuid& outputId) {
    for (const CanvasOutputRoute& r : project.routes) {
        if (r.canvasId == canvasId && r.outputId == outputId) {
            return r.id;
        }
    }
    return std::nullopt;
}

// Clamps to the range 180 to 800. For example, start 300 with dragged -200 gives 180, and with
// dragged +600 gives 800.
double editorHeight(double start, double dragged) {
    return std::clamp(start + dragged, kMinimumEditorHeight, kMaximumEditorHeight);
}

// 1920 × 1080 always comes first. A null canvas, or one of exactly 1920 × 1080, yields only that
// entry; a 3840 × 1080 canvas adds a second entry.
QList<PixelSize> placeholderSizes(const Canvas* canvas) {
    QList<PixelSize> sizes{{1920, 1080}};
    if (canvas != nullptr && !(canvas->pixelWidth == 1920 && canvas->pixelHeight == 1080)) {
        sizes.append({canvas->pixelWidth, canvas->pixelHeight});
    }
    return sizes;
}

// Returns nullopt in two cases: when the output's type has no built-in engine, even if a status is
// stored for its id, and when statuses has no entry for the output.
std::optional<OutputEngineStatus> statusFor(const Output& output, const OutputStatusById& statuses) {
    if (!builtinTechnologies().hasEngineFor(output.type)) {
        return std::nullopt;
    }
    const auto it = statuses.constFind(output.id);
    return it == statuses.cend() ? std::nullopt : std::optional(*it);
}

// Having no status counts as stopped.
OutputEngineState stateFor(const Output& output, const OutputStatusById& statuses) {
    const auto status = statusFor(output, statuses);
    return status ? status->state : OutputEngineState::stopped;
}

QString typeLabel(OutputType type) {
    const OutputKind* kind = builtinTechnologies().outputKind(type);
    return kind != nullptr ? kind->label : QString();
}

// Prefers the engine's detail when it is non-empty. Otherwise a disabled output reads "Disabled"
// and an enabled one its type label, which is empty for an unknown type.
QString statusLabel(const Output& output, const OutputStatusById& statuses) {
    if (const auto status = statusFor(output, statuses); status && !status->detail.isEmpty()) {
        return status->detail;
    }
    return output.isEnabled ? typeLabel(output.type) : QStringLiteral("Disabled");
}

// Only a status with info gets a tooltip. The joined text is HTML-escaped and wrapped in a
// pre-wrap paragraph, so the newline-separated lines stay on separate lines in the rich-text
// tooltip.
QString statusToolTip(const Output& output, const OutputStatusById& statuses) {
    const auto status = statusFor(output, statuses);
    if (!status || status->info.isEmpty()) {
        return {};
    }
    const QString text = (QStringList{status->detail} + infoLines(*status)).join(u'\n');
    return QStringLiteral("<p style='white-space:pre-wrap'>%1</p>").arg(text.toHtmlEscaped());
}

QString outputSymbol(OutputType type) {
    const OutputKind* kind = builtinTechnologies().outputKind(type);
    return kind != nullptr ? kind->symbol : QString();
}

// A null source gets the checkerboard symbol, and a source of an unregistered type gets an empty
// string.
QString sourceSymbol(const Source* source) {
    if (source == nullptr) {
        return QStringLiteral("checkerboard.rectangle");
    }
    const SourceKind* kind = builtinTechnologies().sourceKind(source->type);
    return kind != nullptr ? kind->symbol : QString();
}

// Looks only at isLive, not isEnabled, and is true for an empty list.
bool allLive(const QList<Output>& routed) {
    return std::all_of(routed.begin(), routed.end(), [](const Output& o) { return o.isLive; });
}

// Unlike allLive, counts only the outputs that are both enabled and live.
int liveCount(const QList<Output>& routed) {
    return static_cast<int>(std::count_if(routed.begin(), routed.end(),
                                          [](const Output& o) { return o.isEnabled && o.isLive; }));
}

// Each enabled live output lands in exactly one bucket: error if its engine state is error, else
// live. For example, three enabled live outputs, one of them with an engine error, give live 2 and
// error 1.
LiveCounts liveCounts(const QList<Output>& outputs, const OutputStatusById& statuses) {
    LiveCounts counts;
    for (const Output& o : outputs) {
        if (o.isEnabled && o.isLive) {
            ++(stateFor(o, statuses) == OutputEngineState::error ? counts.error : counts.live);
        }
    }
    return counts;
}

namespace {

// Putting an output live first enables it.
void switchLive(Output& output, bool live) {
    if (live) {
        output.isEnabled = true;
    }
    output.isLive = live;
}

}  // namespace

// The direction is decided once, from the list passed in. If every output in it is live, all are
// taken off live; otherwise all are made live and enabled. Outputs in the list that are no longer
// in the project are skipped.
void switchAll(Project& project, const QList<Output>& routed) {
    const bool stop = allLive(routed);
    for (const Output& r : routed) {
        if (const qsizetype index = indexOfId(project.outputs, r.id); index >= 0) {
            switchLive(project.outputs[index], !stop);
        }
    }
}

// An unknown id leaves the project unchanged.
void toggleLive(Project& project, const QUuid& outputId) {
    if (const qsizetype index = indexOfId(project.outputs, outputId); index >= 0) {
        Output& output = project.outputs[index];
        switchLive(output, !output.isLive);
    }
}

PixelSize previewSize(const Output& output, const Canvas& canvas) {
    return outputPreviewSize(output, canvas);
}

// Each issue kind ties the issue to a canvas through one id: the canvas's own id, one of its
// mappings, one of its splits or one of its routes. Source and output kinds are never counted as
// concerning the canvas, and a kind the switch does not list also leaves concerns false. Issues
// keep their input order.
QList<ValidationIssue> canvasIssues(const Project& project, const QList<ValidationIssue>& issues,
                                    const QUuid& canvasId) {
    // The canvas's mapping ids are collected once up front, so each mapping-tied issue needs only
    // a set lookup.
    QSet<QUuid> mappingIds;
    for (const Mapping& m : project.mappings) {
        if (m.canvasId == canvasId) {
            mappingIds.insert(m.id);
        }
    }
    const auto splitOnCanvas = [&](const QUuid& splitId) {
        return std::any_of(project.splits.begin(), project.splits.end(), [&](const WallSplit& s) {
            return s.id == splitId && s.canvasId == canvasId;
        });
    };
    const auto routeOnCanvas = [&](const QUuid& routeId) {
        return std::any_of(project.routes.begin(), project.routes.end(), [&](const CanvasOutputRoute& r) {
            return r.id == routeId && r.canvasId == canvasId;
        });
    };
    QList<ValidationIssue> result;
    for (const ValidationIssue& issue : issues) {
        bool concerns = false;
        switch (issue.kind) {
        case Kind::canvasDimensionNonPositive:
        case Kind::canvasMissingOutput:
        case Kind::mappingMissingCanvas:
        case Kind::splitMissingCanvas:
        case Kind::routeMissingCanvas: concerns = issue.canvasId == canvasId; break;
        case Kind::mappingMissingSource:
        case Kind::mappingRectInvalid: concerns = mappingIds.contains(issue.mappingId); break;
        // An out-of-bounds mapping matches either through the canvas id the issue carries or
        // through its mapping id.
        case Kind::mappingOutOfBounds:
            concerns = issue.canvasId == canvasId || mappingIds.contains(issue.mappingId);
            break;
        case Kind::splitSegmentMissingOutput:
        case Kind::splitSegmentOutOfBounds:
        case Kind::splitSegmentsOverlap:
        case Kind::splitBlendWiderThanOverlap:
        case Kind::outputInSeveralSegments: concerns = splitOnCanvas(issue.splitId); break;
        case Kind::routeMissingOutput: concerns = routeOnCanvas(issue.routeId); break;
        case Kind::sourceDimensionNonPositive:
        case Kind::sourcePlaceholderImageMissing:
        case Kind::outputResolutionInvalid:
        case Kind::outputResolutionMismatch:
        case Kind::turnedOutputResolutionMismatch: concerns = false; break;
        }
        if (concerns) {
            result.append(issue);
        }
    }
    return result;
}

// Keeps the order of routed. Outputs whose type has no engine, that have no stored status, or
// whose state is anything but error are skipped.
QList<EngineError> engineErrors(const QList<Output>& routed, const OutputStatusById& statuses) {
    QList<EngineError> result;
    for (const Output& o : routed) {
        if (const auto status = statusFor(o, statuses); status && status->state == OutputEngineState::error) {
            result.append({o, *status});
        }
    }
    return result;
}

// First collects the ids of the sources used by any mapping of the canvas. It then walks
// project.sources, so each source appears once and in project order, even when several mappings
// use it. A non-empty reason from sourceProblem marks the problem.
QList<ImageProblem> imageProblems(const Project& project, const QUuid& canvasId) {
    QSet<QUuid> shown;
    for (const Mapping& m : project.mappings) {
        if (m.canvasId == canvasId) {
            shown.insert(m.sourceId);
        }
    }
    QList<ImageProblem> result;
    for (const Source& source : project.sources) {
        if (!shown.contains(source.id)) {
            continue;
        }
        if (const QString reason = builtinTechnologies().sourceProblem(source); !reason.isEmpty()) {
            result.append({source, reason});
        }
    }
    return result;
}

QString imageProblemMessage(const ImageProblem& problem) {
    return QStringLiteral("%1 image can't be decoded: %2").arg(problem.source.name, problem.reason);
}

QStringList infoLines(const OutputEngineStatus& status) {
    QStringList lines;
    for (auto it = status.info.cbegin(); it != status.info.cend(); ++it) {  // QMap: sorted by key
        lines.append(QStringLiteral("%1: %2").arg(it.key(), it.value()));
    }
    return lines;
}

namespace {

// A mapping is named after its source. A mapping id that matches nothing, and a mapping whose
// source is gone, both read "Mapping".
QString mappingName(const Project& project, const QUuid& mappingId) {
    for (const Mapping& m : project.mappings) {
        if (m.id == mappingId) {
            const Source* source = findById(project.sources, m.sourceId);
            return source != nullptr ? source->name : QStringLiteral("Mapping");
        }
    }
    return QStringLiteral("Mapping");
}

// Falls back to "unknown" when the id matches no output.
QString outputName(const Project& project, const QUuid& outputId) {
    for (const Output& o : project.outputs) {
        if (o.id == outputId) {
            return o.name;
        }
    }
    return QStringLiteral("unknown");
}

}  // namespace

// Rewords the kinds listed here in plain words, using the issue's width and height, rect and
// canvasSize fields; every other kind falls back to the issue's own message. For example, a
// 4000×500 mapping of a source named Logo at 0,0 on a 1920×1080 canvas reads "Logo extends beyond
// canvas (4000×500 at 0,0 vs canvas 1920×1080)".
QString friendlyIssueMessage(const ValidationIssue& issue, const Project& project) {
    const QString times = QStringLiteral("\u00d7");
    const PixelRect& r = issue.rect;
    switch (issue.kind) {
    case Kind::canvasDimensionNonPositive:
        return QStringLiteral("Canvas has invalid dimensions (%1%2%3)").arg(issue.width).arg(times).arg(issue.height);
    case Kind::canvasMissingOutput:
        return QStringLiteral("Canvas has no outputs assigned \u2014 content won't be broadcast");
    case Kind::mappingMissingSource:
        return QStringLiteral("%1 references missing source").arg(mappingName(project, issue.mappingId));
    case Kind::mappingRectInvalid:
        return QStringLiteral("%1 has invalid size (%2%3%4)")
            .arg(mappingName(project, issue.mappingId)).arg(r.w).arg(times).arg(r.h);
    // %3 appears twice. QString::arg replaces every occurrence of the lowest-numbered marker, so
    // the single arg(times) fills both.
    case Kind::mappingOutOfBounds:
        return QStringLiteral("%1 extends beyond canvas (%2%3%4 at %5,%6 vs canvas %7%3%8)")
            .arg(mappingName(project, issue.mappingId)).arg(r.w).arg(times).arg(r.h).arg(r.x).arg(r.y)
            .arg(issue.canvasSize.w).arg(issue.canvasSize.h);
    case Kind::routeMissingCanvas: return QStringLiteral("Route references missing canvas");
    case Kind::routeMissingOutput:
        return QStringLiteral("Route references missing output (%1)").arg(outputName(project, issue.outputId));
    default: return issue.message();
    }
}

// Kinds not listed get the generic triangle.
QString issueSymbol(const ValidationIssue& issue) {
    switch (issue.kind) {
    case Kind::canvasDimensionNonPositive: return QStringLiteral("rectangle.slash");
    case Kind::canvasMissingOutput: return QStringLiteral("antenna.radiowaves.left.and.right.slash");
    case Kind::mappingMissingCanvas:
    case Kind::mappingMissingSource: return QStringLiteral("link.badge.plus");
    case Kind::mappingRectInvalid: return QStringLiteral("rectangle.dashed");
    case Kind::mappingOutOfBounds: return QStringLiteral("arrow.up.right.and.arrow.down.left.rectangle");
    case Kind::routeMissingCanvas:
    case Kind::routeMissingOutput: return QStringLiteral("arrow.triangle.branch");
    default: return QStringLiteral("exclamationmark.triangle");
    }
}

// Invalid canvas and mapping sizes are red, missing outputs and out-of-bounds mappings are orange,
// and every other kind is yellow.
Severity issueSeverity(const ValidationIssue& issue) {
    switch (issue.kind) {
    case Kind::canvasDimensionNonPositive:
    case Kind::mappingRectInvalid: return Severity::red;
    case Kind::canvasMissingOutput:
    case Kind::mappingOutOfBounds: return Severity::orange;
    default: return Severity::yellow;
    }
}

}  // namespace tavorin::CanvasWorkspaceModel

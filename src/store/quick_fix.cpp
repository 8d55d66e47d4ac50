#include "store/quick_fix.h"

#include "store/project_edits.h"
#include "store/project_store.h"
#include "store/record_lookup.h"

#include <QSet>

#include <algorithm>
#include <functional>
#include <limits>

namespace tavorin {

namespace {

using Action = QuickFix::Action;
using Kind = ValidationIssue::Kind;

// a - b, held within the 64-bit range.
qint64 saturatingDifference(qint64 a, qint64 b) {
    qint64 difference = 0;
    if (__builtin_sub_overflow(a, b, &difference)) {
        return b > 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    }
    return difference;
}

QuickFix fix(Action action, const QString& title, const ValidationIssue& issue) {
    return QuickFix{action, title, issue, {}};
}

QSet<QUuid> outputsRoutedFrom(const Project& project, const QUuid& canvasId) {
    QSet<QUuid> routed;
    for (const CanvasOutputRoute& route : project.routes) {
        if (route.canvasId == canvasId) {
            routed.insert(route.outputId);
        }
    }
    return routed;
}

QList<QuickFixChoice> routeChoices(const Project& project, const QUuid& canvasId) {
    const QSet<QUuid> routed = outputsRoutedFrom(project, canvasId);
    QList<QuickFixChoice> choices;
    for (const Output& output : project.outputs) {
        if (!routed.contains(output.id)) {
            choices << QuickFixChoice{output.id, output.label()};
        }
    }
    return choices;
}

QList<QuickFix> canvasMissingOutputFixes(const ValidationIssue& issue, const Project& project) {
    if (project.outputs.isEmpty()) {
        return {fix(Action::createOutputAndRoute, QStringLiteral("Create Output & Route"), issue)};
    }
    QuickFix addRoute = fix(Action::addRoute, QStringLiteral("Add Route"), issue);
    addRoute.choices = routeChoices(project, issue.canvasId);
    return {addRoute};
}

QList<QuickFix> segmentMissingOutputFixes(const ValidationIssue& issue, const Project& project) {
    QList<QuickFix> fixes;
    if (!project.outputs.isEmpty()) {
        fixes << fix(Action::assignFirstOutput, QStringLiteral("Assign First Output"), issue);
    }
    fixes << fix(Action::removeSegment, QStringLiteral("Remove Segment"), issue);
    return fixes;
}

QString sizeTitle(const PixelSize& size) {
    return QStringLiteral("Set to %1x%2").arg(size.w).arg(size.h);
}

// Edits the record at `index` (none when negative) in place; whether it changed. Only that
// record is compared, so a fix costs no copy of the project.
template <typename Record, typename Edit>
bool editRecordAt(QList<Record>& records, qsizetype index, Edit edit) {
    if (index < 0) {
        return false;
    }
    Record edited = records.at(index);
    edit(edited);
    if (edited == records.at(index)) {
        return false;
    }
    records[index] = std::move(edited);
    return true;
}

// Edits the record with `id` in place; whether it changed.
template <typename Record, typename Edit>
bool editRecord(QList<Record>& records, const QUuid& id, Edit edit) {
    return editRecordAt(records, indexOfId(records, id), edit);
}

template <typename Sized>
void setDefaultSize(Sized& record) {
    record.pixelWidth = ProjectEdits::kDefaultSize.w;
    record.pixelHeight = ProjectEdits::kDefaultSize.h;
}

bool dropPlaceholderImage(Project& project, const QUuid& sourceId,
                          std::optional<PlaceholderStyle> style) {
    return editRecord(project.sources, sourceId, [&style](Source& source) {
        source.placeholderStyle = style;
        source.placeholderImageData.reset();
    });
}

bool matchSource(Project& project, const QUuid& mappingId,
                 const RecordPositions<Mapping>& mappings) {
    const qsizetype index = mappings.indexIn(project.mappings, mappingId);
    const Source* source =
        index >= 0 ? findById(project.sources, project.mappings.at(index).sourceId) : nullptr;
    if (source == nullptr) {
        return false;
    }
    const PixelSize size{source->pixelWidth, source->pixelHeight};
    return editRecordAt(project.mappings, index, [&size](Mapping& edited) {
        edited.rect = {edited.rect.x, edited.rect.y, size.w, size.h};
    });
}

bool clampMapping(Project& project, const ValidationIssue& issue,
                  const RecordPositions<Mapping>& mappings) {
    const Canvas* canvas = findById(project.canvases, issue.canvasId);
    if (canvas == nullptr) {
        return false;
    }
    const PixelSize size{canvas->pixelWidth, canvas->pixelHeight};
    return editRecordAt(
        project.mappings, mappings.indexIn(project.mappings, issue.mappingId),
        [&size](Mapping& mapping) { mapping.rect = QuickFix::clampedRect(mapping.rect, size); });
}

bool addChosenRoute(Project& project, const QUuid& canvasId, const QUuid& outputId) {
    const bool offered = findById(project.outputs, outputId) != nullptr &&
                         findById(project.canvases, canvasId) != nullptr &&
                         !outputsRoutedFrom(project, canvasId).contains(outputId);
    if (offered) {
        ProjectEdits::addRoute(project, canvasId, outputId);
    }
    return offered;
}

bool createOutputAndRoute(Project& project, const QUuid& canvasId) {
    if (findById(project.canvases, canvasId) == nullptr) {
        return false;
    }
    ProjectEdits::addRoute(project, canvasId, ProjectEdits::appendNewOutput(project));
    return true;
}

bool editSegment(Project& project, const ValidationIssue& issue,
                 const std::function<void(SplitSegment&, const WallSplit&)>& edit) {
    return editRecord(project.splits, issue.splitId, [&](WallSplit& split) {
        if (SplitSegment* segment = findMutable(split.segments, issue.segmentId)) {
            edit(*segment, split);
        }
    });
}

bool clampSegment(Project& project, const ValidationIssue& issue) {
    const WallSplit* split = findById(project.splits, issue.splitId);
    const Canvas* canvas = split ? findById(project.canvases, split->canvasId) : nullptr;
    if (canvas == nullptr) {
        return false;
    }
    const PixelSize size{canvas->pixelWidth, canvas->pixelHeight};
    return editSegment(project, issue, [&size](SplitSegment& segment, const WallSplit&) {
        segment.rect = QuickFix::clampedRect(segment.rect, size);
    });
}

bool assignFirstOutput(Project& project, const ValidationIssue& issue) {
    if (project.outputs.isEmpty()) {
        return false;
    }
    const QUuid first = project.outputs.first().id;
    return editSegment(project, issue, [&first](SplitSegment& segment, const WallSplit&) {
        segment.outputId = first;
    });
}

bool removeSegment(Project& project, const ValidationIssue& issue) {
    return editRecord(project.splits, issue.splitId,
                      [&issue](WallSplit& split) { removeById(split.segments, issue.segmentId); });
}

bool setResolution(Project& project, const QUuid& outputId, const PixelSize& size) {
    return editRecord(project.outputs, outputId,
                      [&size](Output& output) { output.resolution = size; });
}

// Whether the fix stands for a store operation, which counts as an edit of the project.
bool touchesProject(Action action) {
    switch (action) {
        case Action::deleteMapping:
        case Action::addRoute:
        case Action::createOutputAndRoute:
        case Action::removeRoute: return true;
        default: return false;
    }
}

}  // namespace

QList<QuickFix> QuickFix::offeredFor(const ValidationIssue& issue, const Project& project) {
    const QString set1080 = QStringLiteral("Set 1920x1080");
    switch (issue.kind) {
        case Kind::canvasDimensionNonPositive: return {fix(Action::setCanvasSize, set1080, issue)};
        case Kind::sourceDimensionNonPositive: return {fix(Action::setSourceSize, set1080, issue)};
        case Kind::sourcePlaceholderImageMissing:
            return {fix(Action::switchToBars, QStringLiteral("Switch to Bars"), issue),
                    fix(Action::clearPlaceholder, QStringLiteral("Clear Placeholder"), issue)};
        case Kind::mappingMissingCanvas:
        case Kind::mappingMissingSource:
            return {fix(Action::deleteMapping, QStringLiteral("Delete Mapping"), issue)};
        case Kind::mappingRectInvalid:
            return {fix(Action::matchSource, QStringLiteral("Match Source"), issue)};
        case Kind::mappingOutOfBounds:
            return {fix(Action::clampMapping, QStringLiteral("Clamp to Canvas"), issue)};
        case Kind::canvasMissingOutput: return canvasMissingOutputFixes(issue, project);
        case Kind::splitMissingCanvas:
            return {fix(Action::removeSplit, QStringLiteral("Remove Split"), issue)};
        case Kind::splitSegmentMissingOutput: return segmentMissingOutputFixes(issue, project);
        case Kind::splitSegmentOutOfBounds:
            return {fix(Action::clampSegment, QStringLiteral("Clamp to Canvas"), issue)};
        case Kind::splitSegmentsOverlap:
            return {fix(Action::allowOverlap, QStringLiteral("Allow Overlap"), issue)};
        case Kind::routeMissingCanvas:
        case Kind::routeMissingOutput:
            return {fix(Action::removeRoute, QStringLiteral("Remove Route"), issue)};
        case Kind::outputResolutionInvalid:
            return {fix(Action::setOutputResolution, set1080, issue)};
        case Kind::outputResolutionMismatch:
        case Kind::turnedOutputResolutionMismatch:
            return {fix(Action::setExpectedResolution, sizeTitle(issue.expected), issue)};
        case Kind::outputInSeveralSegments:
            return {fix(Action::removeSegment, QStringLiteral("Remove Segment"), issue)};
        case Kind::splitBlendWiderThanOverlap:
            return {fix(Action::fitBlendToOverlap, QStringLiteral("Fit Blend to Overlap"), issue)};
    }
    return {};
}

bool QuickFix::applyTo(Project& project, const QUuid& choice, const QDateTime& now) const {
    return apply(project, choice, RecordPositions<Mapping>(), now);
}

bool QuickFix::applyUsing(Project& project, const RecordPositions<Mapping>& mappings,
                          const QDateTime& now) const {
    return apply(project, QUuid(), mappings, now);
}

bool QuickFix::apply(Project& project, const QUuid& choice,
                     const RecordPositions<Mapping>& mappings, const QDateTime& now) const {
    bool changed = false;
    switch (action) {
        case Action::setCanvasSize:
            changed = editRecord(project.canvases, issue.canvasId, setDefaultSize<Canvas>);
            break;
        case Action::setSourceSize:
            changed = editRecord(project.sources, issue.sourceId, setDefaultSize<Source>);
            break;
        case Action::switchToBars:
            changed = dropPlaceholderImage(project, issue.sourceId, PlaceholderStyle::colorBars);
            break;
        case Action::clearPlaceholder:
            changed = dropPlaceholderImage(project, issue.sourceId, std::nullopt);
            break;
        case Action::deleteMapping:
            changed = findById(project.mappings, issue.mappingId) != nullptr;
            if (changed) {
                ProjectEdits::removeMapping(project, issue.mappingId);
            }
            break;
        case Action::matchSource:
            changed = matchSource(project, issue.mappingId, mappings);
            break;
        case Action::clampMapping:
            changed = clampMapping(project, issue, mappings);
            break;
        case Action::addRoute:
            changed = addChosenRoute(project, issue.canvasId, choice);
            break;
        case Action::createOutputAndRoute:
            changed = createOutputAndRoute(project, issue.canvasId);
            break;
        case Action::removeSplit:
            changed = removeById(project.splits, issue.splitId);
            break;
        case Action::assignFirstOutput:
            changed = assignFirstOutput(project, issue);
            break;
        case Action::removeSegment:
            changed = removeSegment(project, issue);
            break;
        case Action::clampSegment:
            changed = clampSegment(project, issue);
            break;
        case Action::allowOverlap:
            changed = editRecord(project.splits, issue.splitId,
                                 [](WallSplit& split) { split.allowOverlap = true; });
            break;
        case Action::removeRoute:
            changed = findById(project.routes, issue.routeId) != nullptr;
            if (changed) {
                ProjectEdits::removeRoute(project, issue.routeId);
            }
            break;
        case Action::setOutputResolution:
            changed = setResolution(project, issue.outputId, ProjectEdits::kDefaultSize);
            break;
        case Action::setExpectedResolution:
            changed = setResolution(project, issue.outputId, issue.expected);
            break;
        case Action::fitBlendToOverlap:
            changed = editRecord(project.splits, issue.splitId, [this](WallSplit& split) {
                if (split.blend) {
                    split.blend->width = issue.height;
                }
            });
            break;
    }
    if (changed && touchesProject(action)) {
        project.updatedAt = now;
    }
    return changed;
}

bool QuickFix::applyIn(ProjectStore& store, const QUuid& choice) const {
    return store.transact(title, [this, &choice](Project& next) { applyTo(next, choice); });
}

PixelRect QuickFix::clampedRect(const PixelRect& rect, const PixelSize& canvas) {
    const qint64 w = std::max<qint64>(rect.w, 1);
    const qint64 h = std::max<qint64>(rect.h, 1);
    const qint64 x = std::min(std::max<qint64>(rect.x, 0),
                              std::max<qint64>(saturatingDifference(canvas.w, w), 0));
    const qint64 y = std::min(std::max<qint64>(rect.y, 0),
                              std::max<qint64>(saturatingDifference(canvas.h, h), 0));
    return {x, y, w, h};
}

}  // namespace tavorin

/*
 * Keeps one document's project and changes it only through named, undoable commits, plus one path
 * that is not undoable and flips outputs live or enabled. Each operation builds its new records
 * from the current project, then hands a lambda to `edit`. `edit` wraps `transact`, which edits a
 * copy and pushes a `ProjectEditCommand` holding the old and new projects. `assign` is where
 * `project_` is replaced, a `projectChanged` notice goes out with the next revision, and the
 * single-shot validation timer restarts. `restore` is used for history snapshots and keeps every
 * output's current switches; `historyGeneration_` grows on each reset, undo and redo.
 */
#include "store/project_store.h"

#include "store/project_edit_command.h"
#include "store/project_edits.h"
#include "store/project_validator.h"
#include "store/record_lookup.h"

#include <QSet>

#include <algorithm>

namespace tavorin {

namespace {

PixelSize sizeOf(const Canvas& canvas) {
    return {canvas.pixelWidth, canvas.pixelHeight};
}

PixelSize sizeOf(const Source& source) {
    return {source.pixelWidth, source.pixelHeight};
}

// A new mapping is as large as its source but within the canvas, at the canvas's first free place.
PixelRect initialRect(const Project& project, const QUuid& canvasId, const PixelSize& sourceSize) {
    // With no such canvas, the rect falls back to the origin with the full source size and
    // `freePlace` is not consulted.
    const Canvas* canvas = findById(project.canvases, canvasId);
    if (canvas == nullptr) {
        return {0, 0, sourceSize.w, sourceSize.h};
    }
    // Each side is clamped to the canvas on its own: a 3840x2160 source on a 1920x1080 canvas asks
    // for 1920x1080, and a 640x2000 source asks for 640x1080.
    const PixelSize size{std::min(canvas->pixelWidth, sourceSize.w),
                         std::min(canvas->pixelHeight, sourceSize.h)};
    return ProjectEdits::freePlace(project, canvasId, size);
}

// Collects the names of every record of one kind so that `uniqueName` can avoid all of them.
template <typename Record>
QString unusedName(const QList<Record>& records, const QString& base) {
    QStringList names;
    for (const Record& record : records) {
        names << record.name;
    }
    return ProjectEdits::uniqueName(names, base);
}

Mapping newMapping(const QUuid& canvasId, const QUuid& sourceId, const PixelRect& rect) {
    return Mapping{QUuid::createUuid(), canvasId, sourceId, rect, false};
}

// A source typed in by the user; a placeholder shows colour bars until it is replaced.
Source newSource(const QString& name, SourceType type, const PixelSize& size) {
    Source source;
    source.id = QUuid::createUuid();
    source.name = name;
    source.type = type;
    source.pixelWidth = size.w;
    source.pixelHeight = size.h;
    // Only placeholders get colour bars; any other type keeps the default `placeholderStyle`.
    source.isPlaceholder = type == SourceType::placeholder;
    if (source.isPlaceholder) {
        source.placeholderStyle = PlaceholderStyle::colorBars;
    }
    return source;
}

// Takes the detected size, or `kDefaultSize` when none is known. It then overwrites the style and
// clears `isPlaceholder`, even for a detected placeholder type, so that `newSource`'s colour-bar
// default never survives.
Source sourceFromDetected(const DetectedSource& detected) {
    Source source = newSource(detected.name, detected.type,
                              detected.pixelSize.value_or(ProjectEdits::kDefaultSize));
    source.provider = detected.provider;
    source.placeholderStyle = detected.placeholderStyle;
    source.externalId = detected.id;
    source.isPlaceholder = false;
    return source;
}

// An output counts as used when it is the target of a route or the output of any split segment. A
// removal that looked only at routes would drop the outputs of a wall.
QSet<QUuid> outputsInUse(const Project& project) {
    QSet<QUuid> used;
    for (const CanvasOutputRoute& route : project.routes) {
        used.insert(route.outputId);
    }
    for (const WallSplit& split : project.splits) {
        for (const SplitSegment& segment : split.segments) {
            used.insert(segment.outputId);
        }
    }
    return used;
}

// `snapshot` with the `isLive` and `isEnabled` of the outputs as they are in `current`; an
// output that `current` lacks comes back off air.
Project withSwitchesOf(const Project& current, const Project& snapshot) {
    Project restored = snapshot;
    for (Output& output : restored.outputs) {
        const Output* now = findById(current.outputs, output.id);
        // An output missing from `current` gets `isLive` false but keeps the snapshot's
        // `isEnabled`.
        output.isLive = now != nullptr && now->isLive;
        if (now != nullptr) {
            output.isEnabled = now->isEnabled;
        }
    }
    return restored;
}

}  // namespace

// `validationIssues_` is computed from `project` before the orphaned sources are removed, so the
// first issues describe the project as given. The timer that `setProject` starts later replaces
// them.
ProjectStore::ProjectStore(Project project, QObject* parent)
    : QObject(parent), validationIssues_(ProjectValidator::validate(project)) {
    validationTimer_.setSingleShot(true);
    validationTimer_.setInterval(kValidationDelayMs);
    connect(&validationTimer_, &QTimer::timeout, this, &ProjectStore::validateNow);
    ProjectEdits::removeOrphanedSources(project);
    // This first `assign` makes the revision 1 and starts the validation delay; it emits
    // `projectChanged` before any slot can be connected.
    setProject(std::move(project));
}

void ProjectStore::setProject(Project project) {
    // Clearing the stack and bumping the generation come before `assign`, so no old step can later
    // restore a snapshot of a different project.
    undoStack_.clear();
    ++historyGeneration_;
    assign(std::move(project));
}

bool ProjectStore::transact(const QString& actionName,
                            const std::function<void(Project&)>& change,
                            const QString& mergeKey) {
    // The whole project is copied so that `change` can fail halfway or do nothing without touching
    // `project_`.
    Project next = project_;
    change(next);
    // An unchanged copy pushes no command, which keeps no-op actions off the undo stack.
    if (next == project_) {
        return false;
    }
    // `QUndoStack::push` calls the command's `redo()` straight away, so this call does not assign
    // the project itself.
    undoStack_.push(new ProjectEditCommand(*this, actionName, project_, std::move(next), mergeKey));
    return true;
}

bool ProjectStore::edit(const QString& actionName, const std::function<void(Project&)>& change,
                        const QString& mergeKey) {
    return transact(
        actionName,
        [this, &change](Project& next) {
            change(next);
            // Touching only a changed copy keeps the equality test in `transact` meaningful. If
            // `updatedAt` were always set, every no-op edit would become an undo step.
            if (next != project_) {
                next.updatedAt = QDateTime::currentDateTimeUtc();
            }
        },
        mergeKey);
}

bool ProjectStore::switchOutputs(const std::function<void(Project&)>& change) {
    Project requested = project_;
    change(requested);
    // `next` starts from `project_`, not `requested`, so anything else `change` did (renames,
    // added or removed outputs) is dropped. Only the two switches of outputs already present are
    // copied.
    Project next = project_;
    for (qsizetype i = 0; i < next.outputs.size(); ++i) {
        Output& output = next.outputs[i];
        // Tries the same index first and falls back to a search by id, so reordering in `change`
        // still matches outputs.
        const bool samePlace =
            i < requested.outputs.size() && requested.outputs[i].id == output.id;
        const Output* wanted =
            samePlace ? &requested.outputs[i] : findById(requested.outputs, output.id);
        if (wanted != nullptr) {
            output.isLive = wanted->isLive;
            output.isEnabled = wanted->isEnabled;
        }
    }
    if (next == project_) {
        return false;
    }
    // Goes straight to `assign` with no command, so switching is never undone; `restore` later
    // keeps these values.
    assign(std::move(next));
    return true;
}

QUuid ProjectStore::addCanvas() {
    Canvas canvas;
    canvas.id = QUuid::createUuid();
    canvas.name = unusedName(project_.canvases, QStringLiteral("New Canvas"));
    canvas.pixelWidth = ProjectEdits::kDefaultSize.w;
    canvas.pixelHeight = ProjectEdits::kDefaultSize.h;
    // A fresh uuid always makes the copy differ, so this edit always commits and the returned id
    // exists.
    edit(QStringLiteral("Add Canvas"), [&canvas](Project& next) { next.canvases << canvas; });
    return canvas.id;
}

void ProjectStore::removeCanvas(const QUuid& id) {
    edit(QStringLiteral("Delete Canvas"), [&id](Project& next) {
        // The generic lambda serves the three record kinds that carry a `canvasId`, so everything
        // drawn on or fed from the canvas leaves in the same step.
        const auto onCanvas = [&id](const auto& record) { return record.canvasId == id; };
        removeById(next.canvases, id);
        next.mappings.removeIf(onCanvas);
        next.routes.removeIf(onCanvas);
        next.splits.removeIf(onCanvas);
    });
}

QUuid ProjectStore::addSource() {
    const Source source = newSource(unusedName(project_.sources, QStringLiteral("New Source")),
                                    SourceType::placeholder, ProjectEdits::kDefaultSize);
    edit(QStringLiteral("Add Source"), [&source](Project& next) { next.sources << source; });
    return source.id;
}

void ProjectStore::changeMappingSource(const QUuid& mappingId, const QUuid& newSourceId) {
    edit(QStringLiteral("Change Source"), [&](Project& next) {
        const qsizetype index = indexOfId(next.mappings, mappingId);
        // An unknown mapping id leaves the copy unchanged, so `edit` commits nothing and no undo
        // step appears.
        if (index >= 0) {
            next.mappings[index].sourceId = newSourceId;
            // Per the constructor's comment, this drops sources that no mapping uses, such as the
            // old source when this mapping was its last user.
            ProjectEdits::removeOrphanedSources(next);
        }
    });
}

void ProjectStore::removeMapping(const QUuid& id) {
    edit(QStringLiteral("Remove Mapping"), [&id](Project& next) {
        ProjectEdits::removeMapping(next, id);
    });
}

void ProjectStore::removeMappings(const QList<QUuid>& ids) {
    // Only the step's name depends on the count; an empty `ids` list changes nothing and so pushes
    // no step.
    const QString name =
        ids.size() > 1 ? QStringLiteral("Remove Mappings") : QStringLiteral("Remove Mapping");
    edit(name, [&ids](Project& next) {
        next.mappings.removeIf([&ids](const Mapping& m) { return ids.contains(m.id); });
        ProjectEdits::removeOrphanedSources(next);
    });
}

QList<QUuid> ProjectStore::pasteMappings(const MappingClip& clip, const QUuid& canvasId,
                                         qint64 step, const QString& actionName) {
    QList<QUuid> added;
    // `added` is filled inside the lambda, which runs once during `transact` before it returns, so
    // the ids are set by the time they are returned.
    edit(actionName, [&](Project& next) {
        added = MappingClipboard::paste(next, clip, canvasId, step);
    });
    return added;
}

QUuid ProjectStore::addOutput() {
    QUuid id;
    edit(QStringLiteral("Add Output"),
         [&id](Project& next) { id = ProjectEdits::appendNewOutput(next); });
    return id;
}

QUuid ProjectStore::addRoute(const QUuid& canvasId, const QUuid& outputId) {
    QUuid id;
    edit(QStringLiteral("Add Route"),
         [&](Project& next) { id = ProjectEdits::addRoute(next, canvasId, outputId); });
    return id;
}

void ProjectStore::removeRoute(const QUuid& id) {
    edit(QStringLiteral("Remove Route"),
         [&id](Project& next) { ProjectEdits::removeRoute(next, id); });
}

void ProjectStore::removeUnroutedOutputs() {
    edit(QStringLiteral("Remove Unrouted Outputs"), [](Project& next) {
        // Outputs used only by split segments stay; see `outputsInUse`.
        const QSet<QUuid> used = outputsInUse(next);
        next.outputs.removeIf([&used](const Output& output) { return !used.contains(output.id); });
    });
}

void ProjectStore::removeUnmappedSources() {
    edit(QStringLiteral("Remove Unmapped Sources"), [](Project& next) {
        QSet<QUuid> used;
        for (const Mapping& mapping : next.mappings) {
            used.insert(mapping.sourceId);
        }
        next.sources.removeIf([&used](const Source& source) { return !used.contains(source.id); });
    });
}

QUuid ProjectStore::addOutputRoutedToCanvas(const QString& name, OutputType type,
                                            const QUuid& canvasId) {
    // The canvas is looked up before the edit only to size the placeholder output. A missing
    // canvas gives `kDefaultSize`.
    const Canvas* canvas = findById(project_.canvases, canvasId);
    Output output = ProjectEdits::placeholderOutput(
        unusedName(project_.outputs, name), type,
        canvas != nullptr ? sizeOf(*canvas) : ProjectEdits::kDefaultSize);
    // Set on the record before the edit so that the output is live from its first commit, in the
    // same undo step.
    output.isLive = true;
    edit(QStringLiteral("Add Output"), [&](Project& next) {
        next.outputs << output;
        next.routes << CanvasOutputRoute{QUuid::createUuid(), canvasId, output.id};
    });
    return output.id;
}

Result<QUuid> ProjectStore::addWall(WallSpec spec, const CanvasLimit& limit) {
    // The name is trimmed and then made unique before building, so "  Wall " next to an existing
    // "Wall" is uniquified from "Wall".
    spec.name = unusedName(project_.canvases, spec.name.trimmed());
    auto wall = WallBuilder::build(spec, limit);
    if (!wall) {
        // A build failure returns before `edit`, so nothing changes and no step is pushed.
        return wall.error();
    }
    edit(QStringLiteral("New Wall"), [&wall](Project& next) { wall.value().appendTo(next); });
    return wall.value().canvas.id;
}

QUuid ProjectStore::addDetectedOutputRoutedToCanvas(const DetectedOutput& detected,
                                                    const QUuid& canvasId) {
    const Canvas* canvas = findById(project_.canvases, canvasId);
    Output output;
    output.id = QUuid::createUuid();
    output.name = unusedName(project_.outputs, detected.name);
    output.type = detected.type;
    output.isEnabled = true;
    output.isLive = true;
    output.group = detected.group;
    output.device = detected.device;
    output.port = detected.port;
    output.resolution = detected.resolution.value_or(
        canvas != nullptr ? sizeOf(*canvas) : ProjectEdits::kDefaultSize);
    output.frameRate = detected.frameRate;
    output.externalId = detected.id;
    edit(QStringLiteral("Add Output"), [&](Project& next) {
        next.outputs << output;
        next.routes << CanvasOutputRoute{QUuid::createUuid(), canvasId, output.id};
    });
    return output.id;
}

QUuid ProjectStore::addPlaceholderAndMapping(PixelSize size, const QUuid& canvasId) {
    return addSourceAndMapping(QStringLiteral("Placeholder"), SourceType::placeholder, size, canvasId);
}

QUuid ProjectStore::addSourceAndMapping(const QString& name, SourceType type, PixelSize size,
                                        const QUuid& canvasId) {
    const Source source = newSource(unusedName(project_.sources, name), type, size);
    // The rect is placed against `project_` before the edit; the new source does not affect
    // placement, since only its size is used.
    const Mapping mapping = newMapping(canvasId, source.id, initialRect(project_, canvasId, size));
    edit(QStringLiteral("Add Source"), [&](Project& next) {
        next.sources << source;
        next.mappings << mapping;
    });
    // Returns the source's id, whereas `addDetectedSourceAndMapping` returns the mapping's id.
    return source.id;
}

QUuid ProjectStore::addDetectedSourceAndMapping(const DetectedSource& detected,
                                                const QUuid& canvasId) {
    const Source source = sourceFromDetected(detected);
    const Mapping mapping =
        newMapping(canvasId, source.id, initialRect(project_, canvasId, sizeOf(source)));
    edit(QStringLiteral("Add Source"), [&](Project& next) {
        next.sources << source;
        next.mappings << mapping;
    });
    return mapping.id;
}

void ProjectStore::changeMappingToDetectedSource(const QUuid& mappingId,
                                                 const DetectedSource& detected) {
    edit(QStringLiteral("Change Source"), [&](Project& next) {
        const qsizetype index = indexOfId(next.mappings, mappingId);
        if (index < 0) {
            return;
        }
        // Matches on `externalId` and takes the first source found, so an earlier record for the
        // same feed is reused rather than duplicated.
        const auto known = std::find_if(next.sources.cbegin(), next.sources.cend(),
                                         [&](const Source& s) { return s.externalId == detected.id; });
        QUuid sourceId;
        if (known != next.sources.cend()) {
            sourceId = known->id;
        } else {
            const Source source = sourceFromDetected(detected);
            next.sources << source;
            sourceId = source.id;
        }
        next.mappings[index].sourceId = sourceId;
        // Runs after repointing, so the source the mapping used before can be dropped in the same
        // step while a reused one stays.
        ProjectEdits::removeOrphanedSources(next);
    });
}

std::optional<RecordBinding<Canvas>> ProjectStore::bindingForCanvas(const QUuid& id) {
    return bindingFor(project_.canvases, id);
}

std::optional<RecordBinding<Mapping>> ProjectStore::bindingForMapping(const QUuid& id) {
    return bindingFor(project_.mappings, id);
}

std::optional<RecordBinding<Output>> ProjectStore::bindingForOutput(const QUuid& id) {
    return bindingFor(project_.outputs, id);
}

template <typename Record>
std::optional<RecordBinding<Record>> ProjectStore::bindingFor(const QList<Record>& records,
                                                              const QUuid& id) {
    // An unknown id gives `nullopt` rather than a binding to nothing.
    const Record* record = findById(records, id);
    if (record == nullptr) {
        return std::nullopt;
    }
    return RecordBinding<Record>(this, *record);
}

void ProjectStore::assign(Project next) {
    // The change is measured against the old project before it is overwritten, and the revision is
    // taken at the same moment, so each notice pairs its diff with its own revision.
    ProjectChange change = ProjectChange::between(project_, next);
    change.revision = ++revision_;
    project_ = std::move(next);
    // Emitted after the assignment, so slots that call `project()` see the new state.
    emit projectChanged(change);
    scheduleValidation();
}

void ProjectStore::restore(const Project& snapshot) {
    ++historyGeneration_;
    // Bumping the generation first keeps a step made after an undo or redo from merging into one
    // made before it.
    assign(withSwitchesOf(project_, snapshot));
}

void ProjectStore::scheduleValidation() {
    // Restarting the single-shot timer coalesces a burst: changes at 0, 100 and 250 ms lead to a
    // single validation at about 550 ms.
    validationTimer_.start();
}

void ProjectStore::validateNow() {
    // Emits after every run, even when the list is unchanged.
    validationIssues_ = ProjectValidator::validate(project_);
    emit validationIssuesChanged();
}

}  // namespace tavorin

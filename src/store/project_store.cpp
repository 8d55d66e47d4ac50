#include "store/project_store.h"

#include "store/project_edit_command.h"
#include "store/project_validator.h"
#include "store/record_lookup.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace tavorin {

namespace {

constexpr PixelSize kDefaultSize{1920, 1080};
constexpr double kDefaultFrameRate = 60.0;

PixelSize sizeOf(const Canvas& canvas) {
    return {canvas.pixelWidth, canvas.pixelHeight};
}

PixelSize sizeOf(const Source& source) {
    return {source.pixelWidth, source.pixelHeight};
}

// A new mapping sits in the top-left corner, as large as its source but within the canvas.
PixelRect initialRect(const Canvas* canvas, const PixelSize& sourceSize) {
    if (canvas == nullptr) {
        return {0, 0, sourceSize.w, sourceSize.h};
    }
    return {0, 0, std::min(canvas->pixelWidth, sourceSize.w),
            std::min(canvas->pixelHeight, sourceSize.h)};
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
    source.isPlaceholder = type == SourceType::placeholder;
    if (source.isPlaceholder) {
        source.placeholderStyle = PlaceholderStyle::colorBars;
    }
    return source;
}

Source sourceFromDetected(const DetectedSource& detected) {
    Source source =
        newSource(detected.name, detected.type, detected.pixelSize.value_or(kDefaultSize));
    source.provider = detected.provider;
    source.placeholderStyle = detected.placeholderStyle;
    source.externalId = detected.id;
    source.isPlaceholder = false;
    return source;
}

// An output planned by the user rather than taken from a discovered destination.
Output newPlaceholderOutput(const QString& name, OutputType type, const PixelSize& resolution) {
    Output output;
    output.id = QUuid::createUuid();
    output.name = name;
    output.type = type;
    output.isEnabled = true;
    output.resolution = resolution;
    output.isPlaceholder = true;
    return output;
}

template <typename Record>
bool removeById(QList<Record>& records, const QUuid& id) {
    return records.removeIf([&id](const Record& record) { return record.id == id; }) > 0;
}

bool isRouted(const Project& project, const QUuid& outputId) {
    return std::any_of(
        project.routes.cbegin(), project.routes.cend(),
        [&outputId](const CanvasOutputRoute& route) { return route.outputId == outputId; });
}

// An output that lost its last route: a planned one goes away, a discovered one goes off air.
void retireOutput(Project& project, const QUuid& outputId) {
    const qsizetype index = indexOfId(project.outputs, outputId);
    if (index < 0) {
        return;
    }
    if (project.outputs[index].isPlaceholder) {
        project.outputs.removeAt(index);
    } else {
        project.outputs[index].isLive = false;
    }
}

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

QSet<QUuid> mappedSources(const Project& project) {
    QSet<QUuid> used;
    for (const Mapping& mapping : project.mappings) {
        used.insert(mapping.sourceId);
    }
    return used;
}

void noteRepeat(QHash<QString, QUuid>& firstByKey, const QString& key, qsizetype index,
                const QUuid& id, QHash<qsizetype, QUuid>& repeats) {
    const auto first = firstByKey.constFind(key);
    if (first != firstByKey.constEnd()) {
        repeats.insert(index, first.value());
    } else {
        firstByKey.insert(key, id);
    }
}

// Sources that repeat an earlier one: the same non-empty external id, or, without an external
// id, the same name and type. Maps the position of each repeat to the id of the first one.
QHash<qsizetype, QUuid> findRepeatedSources(const QList<Source>& sources) {
    QHash<qsizetype, QUuid> repeats;
    QHash<QString, QUuid> firstByExternalId;
    QHash<QString, QUuid> firstByNameAndType;
    for (qsizetype i = 0; i < sources.size(); ++i) {
        const Source& source = sources[i];
        if (!source.externalId) {
            const QString key = source.name + u'|' + rawString(source.type);
            noteRepeat(firstByNameAndType, key, i, source.id, repeats);
        } else if (!source.externalId->isEmpty()) {
            noteRepeat(firstByExternalId, *source.externalId, i, source.id, repeats);
        }
    }
    return repeats;
}

// `snapshot` with the `isLive` and `isEnabled` of the outputs as they are in `current`; an
// output that `current` lacks comes back off air.
Project withSwitchesOf(const Project& current, const Project& snapshot) {
    Project restored = snapshot;
    for (Output& output : restored.outputs) {
        const Output* now = findById(current.outputs, output.id);
        output.isLive = now != nullptr && now->isLive;
        if (now != nullptr) {
            output.isEnabled = now->isEnabled;
        }
    }
    return restored;
}

}  // namespace

ProjectStore::ProjectStore(Project project, QObject* parent)
    : QObject(parent), validationIssues_(ProjectValidator::validate(project)) {
    validationTimer_.setSingleShot(true);
    validationTimer_.setInterval(kValidationDelayMs);
    connect(&validationTimer_, &QTimer::timeout, this, &ProjectStore::validateNow);
    removeOrphanedSources(project);
    setProject(std::move(project));
}

void ProjectStore::setProject(Project project) {
    undoStack_.clear();
    ++historyGeneration_;
    assign(std::move(project));
}

bool ProjectStore::transact(const QString& actionName,
                            const std::function<void(Project&)>& change,
                            const QString& mergeKey) {
    Project next = project_;
    change(next);
    if (next == project_) {
        return false;
    }
    undoStack_.push(new ProjectEditCommand(*this, actionName, project_, std::move(next), mergeKey));
    return true;
}

bool ProjectStore::edit(const QString& actionName, const std::function<void(Project&)>& change,
                        const QString& mergeKey) {
    return transact(
        actionName,
        [this, &change](Project& next) {
            change(next);
            if (next != project_) {
                next.updatedAt = QDateTime::currentDateTimeUtc();
            }
        },
        mergeKey);
}

bool ProjectStore::switchOutputs(const std::function<void(Project&)>& change) {
    Project requested = project_;
    change(requested);
    Project next = project_;
    for (qsizetype i = 0; i < next.outputs.size(); ++i) {
        Output& output = next.outputs[i];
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
    assign(std::move(next));
    return true;
}

QUuid ProjectStore::addCanvas() {
    Canvas canvas;
    canvas.id = QUuid::createUuid();
    canvas.name = QStringLiteral("New Canvas");
    canvas.pixelWidth = kDefaultSize.w;
    canvas.pixelHeight = kDefaultSize.h;
    edit(QStringLiteral("Add Canvas"), [&canvas](Project& next) { next.canvases << canvas; });
    return canvas.id;
}

void ProjectStore::removeCanvas(const QUuid& id) {
    edit(QStringLiteral("Delete Canvas"), [&id](Project& next) {
        const auto onCanvas = [&id](const auto& record) { return record.canvasId == id; };
        removeById(next.canvases, id);
        next.mappings.removeIf(onCanvas);
        next.routes.removeIf(onCanvas);
        next.splits.removeIf(onCanvas);
    });
}

QUuid ProjectStore::addSource() {
    const Source source =
        newSource(QStringLiteral("New Source"), SourceType::placeholder, kDefaultSize);
    edit(QStringLiteral("Add Source"), [&source](Project& next) { next.sources << source; });
    return source.id;
}

QUuid ProjectStore::addDetectedSource(const DetectedSource& detected, bool allowDuplicates) {
    if (!allowDuplicates) {
        for (const Source& source : project_.sources) {
            if (source.externalId == detected.id) {
                return source.id;
            }
        }
    }
    const Source source = sourceFromDetected(detected);
    edit(QStringLiteral("Add Source"), [&source](Project& next) { next.sources << source; });
    return source.id;
}

QUuid ProjectStore::addMapping(const QUuid& canvasId, const QUuid& sourceId) {
    const Source* source = findById(project_.sources, sourceId);
    const PixelSize sourceSize = source != nullptr ? sizeOf(*source) : kDefaultSize;
    const Mapping mapping = newMapping(
        canvasId, sourceId, initialRect(findById(project_.canvases, canvasId), sourceSize));
    edit(QStringLiteral("Add Mapping"), [&mapping](Project& next) { next.mappings << mapping; });
    return mapping.id;
}

void ProjectStore::changeMappingSource(const QUuid& mappingId, const QUuid& newSourceId) {
    edit(QStringLiteral("Change Source"), [&](Project& next) {
        const qsizetype index = indexOfId(next.mappings, mappingId);
        if (index >= 0) {
            next.mappings[index].sourceId = newSourceId;
            removeOrphanedSources(next);
        }
    });
}

void ProjectStore::removeMapping(const QUuid& id) {
    edit(QStringLiteral("Remove Mapping"), [&id](Project& next) {
        removeById(next.mappings, id);
        removeOrphanedSources(next);
    });
}

QUuid ProjectStore::addOutput() {
    Output output =
        newPlaceholderOutput(QStringLiteral("New Output"), OutputType::ndiOutput, kDefaultSize);
    output.frameRate = kDefaultFrameRate;
    edit(QStringLiteral("Add Output"), [&output](Project& next) { next.outputs << output; });
    return output.id;
}

QUuid ProjectStore::addRoute(const QUuid& canvasId, const QUuid& outputId) {
    for (const CanvasOutputRoute& route : project_.routes) {
        if (route.canvasId == canvasId && route.outputId == outputId) {
            return route.id;
        }
    }
    const CanvasOutputRoute route{QUuid::createUuid(), canvasId, outputId};
    edit(QStringLiteral("Add Route"), [&route](Project& next) { next.routes << route; });
    return route.id;
}

void ProjectStore::removeRoute(const QUuid& id) {
    edit(QStringLiteral("Remove Route"), [&id](Project& next) {
        const CanvasOutputRoute* route = findById(next.routes, id);
        const std::optional<QUuid> outputId =
            route != nullptr ? std::optional(route->outputId) : std::nullopt;
        removeById(next.routes, id);
        if (outputId && !isRouted(next, *outputId)) {
            retireOutput(next, *outputId);
        }
    });
}

void ProjectStore::removeUnroutedOutputs() {
    edit(QStringLiteral("Remove Unrouted Outputs"), [](Project& next) {
        const QSet<QUuid> used = outputsInUse(next);
        next.outputs.removeIf([&used](const Output& output) { return !used.contains(output.id); });
    });
}

void ProjectStore::removeUnmappedSources() {
    edit(QStringLiteral("Remove Unmapped Sources"), [](Project& next) {
        const QSet<QUuid> used = mappedSources(next);
        next.sources.removeIf([&used](const Source& source) { return !used.contains(source.id); });
    });
}

QUuid ProjectStore::addOutputRoutedToCanvas(const QString& name, OutputType type,
                                            const QUuid& canvasId) {
    const Canvas* canvas = findById(project_.canvases, canvasId);
    Output output =
        newPlaceholderOutput(name, type, canvas != nullptr ? sizeOf(*canvas) : kDefaultSize);
    output.isLive = true;
    edit(QStringLiteral("Add Output"), [&](Project& next) {
        next.outputs << output;
        next.routes << CanvasOutputRoute{QUuid::createUuid(), canvasId, output.id};
    });
    return output.id;
}

QUuid ProjectStore::addSourceAndMapping(const QString& name, SourceType type, PixelSize size,
                                        const QUuid& canvasId) {
    const Source source = newSource(name, type, size);
    const Mapping mapping =
        newMapping(canvasId, source.id, initialRect(findById(project_.canvases, canvasId), size));
    edit(QStringLiteral("Add Source"), [&](Project& next) {
        next.sources << source;
        next.mappings << mapping;
    });
    return source.id;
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
    const Record* record = findById(records, id);
    if (record == nullptr) {
        return std::nullopt;
    }
    return RecordBinding<Record>(this, *record);
}

void ProjectStore::touch() {
    Project next = project_;
    next.updatedAt = QDateTime::currentDateTimeUtc();
    assign(std::move(next));
}

void ProjectStore::assign(Project next) {
    project_ = std::move(next);
    emit projectChanged();
    scheduleValidation();
}

void ProjectStore::restore(const Project& snapshot) {
    ++historyGeneration_;
    assign(withSwitchesOf(project_, snapshot));
}

void ProjectStore::scheduleValidation() {
    validationTimer_.start();
}

void ProjectStore::validateNow() {
    validationIssues_ = ProjectValidator::validate(project_);
    emit validationIssuesChanged();
}

// Merges repeated sources into the first of their kind, then drops every source that no
// mapping shows. The order of the remaining sources is kept.
void ProjectStore::removeOrphanedSources(Project& project) {
    const QHash<qsizetype, QUuid> repeats = findRepeatedSources(project.sources);
    QHash<QUuid, QUuid> replacement;
    for (auto it = repeats.cbegin(); it != repeats.cend(); ++it) {
        replacement.insert(project.sources[it.key()].id, it.value());
    }
    for (Mapping& mapping : project.mappings) {
        mapping.sourceId = replacement.value(mapping.sourceId, mapping.sourceId);
    }
    const QSet<QUuid> used = mappedSources(project);
    QList<Source> kept;
    for (qsizetype i = 0; i < project.sources.size(); ++i) {
        if (!repeats.contains(i) && used.contains(project.sources[i].id)) {
            kept << project.sources[i];
        }
    }
    project.sources = std::move(kept);
}

}  // namespace tavorin

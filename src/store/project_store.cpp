#include "store/project_store.h"

#include "store/project_edits.h"
#include "store/project_validator.h"
#include "store/record_lookup.h"

#include <QSet>

#include <algorithm>

namespace tavorin {

namespace {

constexpr PixelSize kDefaultSize{1920, 1080};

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

}  // namespace

ProjectStore::ProjectStore(Project project, QObject* parent)
    : QObject(parent), validationIssues_(ProjectValidator::validate(project)) {
    validationTimer_.setSingleShot(true);
    validationTimer_.setInterval(kValidationDelayMs);
    connect(&validationTimer_, &QTimer::timeout, this, &ProjectStore::validateNow);
    ProjectEdits::removeOrphanedSources(project);
    setProject(std::move(project));
}

void ProjectStore::setProject(Project project) {
    project_ = std::move(project);
    emit projectChanged();
    scheduleValidation();
}

QUuid ProjectStore::addCanvas() {
    Canvas canvas;
    canvas.id = QUuid::createUuid();
    canvas.name = QStringLiteral("New Canvas");
    canvas.pixelWidth = kDefaultSize.w;
    canvas.pixelHeight = kDefaultSize.h;
    Project next = project_;
    next.canvases << canvas;
    commit(std::move(next));
    return canvas.id;
}

void ProjectStore::removeCanvas(const QUuid& id) {
    const auto onCanvas = [&id](const auto& record) { return record.canvasId == id; };
    Project next = project_;
    next.canvases.removeIf([&id](const Canvas& canvas) { return canvas.id == id; });
    next.mappings.removeIf(onCanvas);
    next.routes.removeIf(onCanvas);
    next.splits.removeIf(onCanvas);
    commit(std::move(next));
}

QUuid ProjectStore::addSource() {
    const Source source =
        newSource(QStringLiteral("New Source"), SourceType::placeholder, kDefaultSize);
    Project next = project_;
    next.sources << source;
    commit(std::move(next));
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
    Project next = project_;
    next.sources << source;
    commit(std::move(next));
    return source.id;
}

QUuid ProjectStore::addMapping(const QUuid& canvasId, const QUuid& sourceId) {
    const Source* source = findById(project_.sources, sourceId);
    const PixelSize sourceSize = source != nullptr ? sizeOf(*source) : kDefaultSize;
    const Mapping mapping = newMapping(
        canvasId, sourceId, initialRect(findById(project_.canvases, canvasId), sourceSize));
    Project next = project_;
    next.mappings << mapping;
    commit(std::move(next));
    return mapping.id;
}

void ProjectStore::changeMappingSource(const QUuid& mappingId, const QUuid& newSourceId) {
    const qsizetype index = indexOfId(project_.mappings, mappingId);
    if (index < 0) {
        return;
    }
    Project next = project_;
    next.mappings[index].sourceId = newSourceId;
    ProjectEdits::removeOrphanedSources(next);
    commit(std::move(next));
}

void ProjectStore::removeMapping(const QUuid& id) {
    Project next = project_;
    ProjectEdits::removeMapping(next, id);
    commit(std::move(next));
}

QUuid ProjectStore::addOutput() {
    Project next = project_;
    const QUuid id = ProjectEdits::appendNewOutput(next);
    commit(std::move(next));
    return id;
}

QUuid ProjectStore::addRoute(const QUuid& canvasId, const QUuid& outputId) {
    Project next = project_;
    const QUuid id = ProjectEdits::addRoute(next, canvasId, outputId);
    if (next.routes.size() != project_.routes.size()) {
        commit(std::move(next));
    }
    return id;
}

void ProjectStore::removeRoute(const QUuid& id) {
    Project next = project_;
    ProjectEdits::removeRoute(next, id);
    commit(std::move(next));
}

void ProjectStore::removeUnroutedOutputs() {
    const QSet<QUuid> used = outputsInUse(project_);
    Project next = project_;
    const auto unused = [&used](const Output& output) { return !used.contains(output.id); };
    if (next.outputs.removeIf(unused) > 0) {
        commit(std::move(next));
    }
}

void ProjectStore::removeUnmappedSources() {
    QSet<QUuid> used;
    for (const Mapping& mapping : project_.mappings) {
        used.insert(mapping.sourceId);
    }
    Project next = project_;
    const auto unused = [&used](const Source& source) { return !used.contains(source.id); };
    if (next.sources.removeIf(unused) > 0) {
        commit(std::move(next));
    }
}

QUuid ProjectStore::addOutputRoutedToCanvas(const QString& name, OutputType type,
                                            const QUuid& canvasId) {
    const Canvas* canvas = findById(project_.canvases, canvasId);
    Output output =
        newPlaceholderOutput(name, type, canvas != nullptr ? sizeOf(*canvas) : kDefaultSize);
    output.isLive = true;
    Project next = project_;
    next.outputs << output;
    next.routes << CanvasOutputRoute{QUuid::createUuid(), canvasId, output.id};
    commit(std::move(next));
    return output.id;
}

QUuid ProjectStore::addSourceAndMapping(const QString& name, SourceType type, PixelSize size,
                                        const QUuid& canvasId) {
    const Source source = newSource(name, type, size);
    Project next = project_;
    next.sources << source;
    next.mappings << newMapping(canvasId, source.id,
                                initialRect(findById(project_.canvases, canvasId), size));
    commit(std::move(next));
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
    commit(project_);
}

void ProjectStore::commit(Project next) {
    next.updatedAt = QDateTime::currentDateTimeUtc();
    setProject(std::move(next));
}

void ProjectStore::scheduleValidation() {
    validationTimer_.start();
}

void ProjectStore::validateNow() {
    validationIssues_ = ProjectValidator::validate(project_);
    emit validationIssuesChanged();
}

}  // namespace tavorin

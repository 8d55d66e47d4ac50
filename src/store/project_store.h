#pragma once

#include "model/detected_source.h"
#include "model/project.h"
#include "store/record_binding.h"
#include "store/validation_issue.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <optional>

namespace tavorin {

// Owns the project of one document window and is the only place that edits it. Every
// assignment of the project emits `projectChanged` and restarts the validation delay; the
// issues follow 0.3 s after the last change of a burst. Operations that edit the project
// also set `updatedAt` ("touch" it). Lives on the main thread.
class ProjectStore : public QObject {
    Q_OBJECT

public:
    static constexpr int kValidationDelayMs = 300;

    // Tidies sources that no mapping uses; the first issues are those of `project` as given.
    explicit ProjectStore(Project project, QObject* parent = nullptr);

    const Project& project() const { return project_; }
    void setProject(Project project);
    const QList<ValidationIssue>& validationIssues() const { return validationIssues_; }

    QUuid addCanvas();
    void removeCanvas(const QUuid& id);
    QUuid addSource();
    QUuid addDetectedSource(const DetectedSource& detected, bool allowDuplicates);
    QUuid addMapping(const QUuid& canvasId, const QUuid& sourceId);
    void changeMappingSource(const QUuid& mappingId, const QUuid& newSourceId);
    void removeMapping(const QUuid& id);
    QUuid addOutput();
    QUuid addRoute(const QUuid& canvasId, const QUuid& outputId);
    void removeRoute(const QUuid& id);
    void removeUnroutedOutputs();
    void removeUnmappedSources();
    QUuid addOutputRoutedToCanvas(const QString& name, OutputType type, const QUuid& canvasId);
    QUuid addSourceAndMapping(const QString& name, SourceType type, PixelSize size,
                              const QUuid& canvasId);

    std::optional<RecordBinding<Canvas>> bindingForCanvas(const QUuid& id);
    std::optional<RecordBinding<Mapping>> bindingForMapping(const QUuid& id);
    std::optional<RecordBinding<Output>> bindingForOutput(const QUuid& id);

    // Marks the current project as edited now and notifies observers.
    void touch();

signals:
    void projectChanged();
    void validationIssuesChanged();

private:
    template <typename Record>
    friend class RecordBinding;

    // Assigns `next` with `updatedAt` set to now.
    void commit(Project next);
    void scheduleValidation();
    void validateNow();
    template <typename Record>
    std::optional<RecordBinding<Record>> bindingFor(const QList<Record>& records, const QUuid& id);

    Project project_;
    QList<ValidationIssue> validationIssues_;
    QTimer validationTimer_;
};

}  // namespace tavorin

#pragma once

#include "model/detected_output.h"
#include "model/detected_source.h"
#include "model/project.h"
#include "store/project_change.h"
#include "store/mapping_clipboard.h"
#include "store/record_binding.h"
#include "store/validation_issue.h"
#include "store/wall_builder.h"

#include <QList>
#include <QObject>
#include <QTimer>
#include <QUndoStack>

#include <functional>
#include <optional>

namespace tavorin {

// Owns the project of one document window and is the only place that edits it. One user
// action is one commit: one `projectChanged` notice saying what changed, and one restart of
// the validation delay; the issues follow 0.3 s after the last change of a burst. Every edit
// (an operation below or a `transact`) is one named step on the undo stack; the operations also set `updatedAt`
// ("touch" it). Putting outputs live or off, enabling or disabling them, is never an undo step; undo
// and redo keep every output's current `isLive` and `isEnabled`: an output that undo or redo
// removes goes with its switches, and one that it brings back comes back off air.
// Lives on the main thread.
class ProjectStore : public QObject {
    Q_OBJECT

public:
    static constexpr int kValidationDelayMs = 300;

    // Tidies sources that no mapping uses; the first issues are those of `project` as given.
    explicit ProjectStore(Project project, QObject* parent = nullptr);

    const Project& project() const { return project_; }
    // Grows by one with every commit (undo and redo included); the revision of the last notice.
    quint64 revision() const { return revision_; }
    // Replaces the whole project (open, tests, tools); the undo history is cleared.
    void setProject(Project project);

    // One user action: `change` edits a copy of the project, which is committed once if it
    // differs and pushed as one undo step named `actionName`. Consecutive steps with the same
    // non-empty `mergeKey` (one per gesture: a drag, typing into one field) merge into one.
    // Does not touch `updatedAt`. True when the project changed.
    bool transact(const QString& actionName, const std::function<void(Project&)>& change,
                  const QString& mergeKey = {});
    // Takes over only the `isLive` and `isEnabled` of the outputs as `change` sets them in a
    // copy of the project: one commit, not an undo step, no touch. True when one changed.
    bool switchOutputs(const std::function<void(Project&)>& change);
    QUndoStack& undoStack() { return undoStack_; }
    const QList<ValidationIssue>& validationIssues() const { return validationIssues_; }

    QUuid addCanvas();
    void removeCanvas(const QUuid& id);
    QUuid addSource();
    void changeMappingSource(const QUuid& mappingId, const QUuid& newSourceId);
    void removeMapping(const QUuid& id);
    // Removes every mapping of `ids` as one step, then the sources no mapping shows any more.
    void removeMappings(const QList<QUuid>& ids);
    // Puts copies of the clip's mappings on the canvas as one step named `actionName` (see
    // MappingClipboard::paste); returns their ids.
    QList<QUuid> pasteMappings(const MappingClip& clip, const QUuid& canvasId, qint64 step,
                               const QString& actionName);
    QUuid addOutput();
    QUuid addRoute(const QUuid& canvasId, const QUuid& outputId);
    void removeRoute(const QUuid& id);
    void removeUnroutedOutputs();
    void removeUnmappedSources();
    QUuid addOutputRoutedToCanvas(const QString& name, OutputType type, const QUuid& canvasId);
    // A discovered output (a screen, a card's output) routed to the canvas as one step
    // "Add Output": enabled and live, named after it, with its device, port, group, frame rate,
    // its size (the canvas's when it has none) and its id as external id. Returns the output's
    // id.
    QUuid addDetectedOutputRoutedToCanvas(const DetectedOutput& detected, const QUuid& canvasId);
    QUuid addSourceAndMapping(const QString& name, SourceType type, PixelSize size,
                              const QUuid& canvasId);
    // A placeholder source named "Placeholder" of `size`, mapped onto the canvas as one step.
    QUuid addPlaceholderAndMapping(PixelSize size, const QUuid& canvasId);
    // A discovered source put on the canvas as one step "Add Source": a new source record, even
    // when the project has one for the same feed, and a mapping of it placed as `addMapping`
    // places one. Returns the mapping's id.
    QUuid addDetectedSourceAndMapping(const DetectedSource& detected, const QUuid& canvasId);
    // The mapping shows a discovered source from now on, as one step "Change Source": the
    // project's source with the same external id when there is one, else a new record.
    void changeMappingToDetectedSource(const QUuid& mappingId, const DetectedSource& detected);

    // A new wall (see WallBuilder) as one step "New Wall": its name is made unique among the
    // canvases. The new canvas's id, or why the wall is impossible (nothing changes then).
    Result<QUuid> addWall(WallSpec spec, const CanvasLimit& limit);

    std::optional<RecordBinding<Canvas>> bindingForCanvas(const QUuid& id);
    std::optional<RecordBinding<Mapping>> bindingForMapping(const QUuid& id);
    std::optional<RecordBinding<Output>> bindingForOutput(const QUuid& id);

signals:
    // One per commit: what it changed and the new revision.
    void projectChanged(const tavorin::ProjectChange& change);
    void validationIssuesChanged();

private:
    template <typename Record>
    friend class RecordBinding;
    friend class ProjectEditCommand;

    // `transact` that also touches the project when `change` changed it.
    bool edit(const QString& actionName, const std::function<void(Project&)>& change,
              const QString& mergeKey = {});
    // The one place that assigns the project: notifies and restarts the validation delay.
    void assign(Project next);
    // Assigns a project of the undo history with the outputs' current switches.
    void restore(const Project& snapshot);
    void scheduleValidation();
    void validateNow();
    template <typename Record>
    std::optional<RecordBinding<Record>> bindingFor(const QList<Record>& records, const QUuid& id);

    Project project_;
    QList<ValidationIssue> validationIssues_;
    QTimer validationTimer_;
    QUndoStack undoStack_;
    // Counts undos, redos and history resets; steps merge only within one generation.
    quint64 historyGeneration_ = 0;
    quint64 revision_ = 0;
};

}  // namespace tavorin

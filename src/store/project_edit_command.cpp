#include "store/project_edit_command.h"

#include "store/project_store.h"

namespace tavorin {

ProjectEditCommand::ProjectEditCommand(ProjectStore& store, const QString& actionName,
                                       Project before, Project after, QString mergeKey)
    : QUndoCommand(actionName),
      store_(store),
      before_(std::move(before)),
      after_(std::move(after)),
      mergeKey_(std::move(mergeKey)),
      historyGeneration_(store.historyGeneration_) {}

void ProjectEditCommand::undo() {
    store_.restore(before_);
}

// The first run is the action itself and commits its result as it is; later runs are redos.
void ProjectEditCommand::redo() {
    if (isApplied_) {
        store_.restore(after_);
        return;
    }
    isApplied_ = true;
    store_.assign(after_);
}

int ProjectEditCommand::id() const {
    return mergeKey_.isEmpty() ? -1 : kMergeableId;
}

// A merge that comes back to where the step started leaves no step at all.
bool ProjectEditCommand::mergeWith(const QUndoCommand* other) {
    const auto* next = dynamic_cast<const ProjectEditCommand*>(other);
    if (next == nullptr || next->mergeKey_ != mergeKey_ ||
        next->historyGeneration_ != historyGeneration_) {
        return false;
    }
    after_ = next->after_;
    setObsolete(after_ == before_);
    return true;
}

}  // namespace tavorin

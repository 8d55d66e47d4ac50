#pragma once

#include "model/project.h"

#include <QUndoCommand>

namespace tavorin {

class ProjectStore;

// One undo step of a store: the project before and after one user action. Undoing and
// redoing put the store's project back to one of the two, keeping every output's current
// `isLive` and `isEnabled` (see ProjectStore). Steps with the same non-empty merge key
// merge while no undo or redo happened between them.
class ProjectEditCommand : public QUndoCommand {
public:
    ProjectEditCommand(ProjectStore& store, const QString& actionName, Project before,
                       Project after, QString mergeKey);

    void undo() override;
    void redo() override;
    int id() const override;
    bool mergeWith(const QUndoCommand* other) override;

private:
    static constexpr int kMergeableId = 1;

    ProjectStore& store_;
    Project before_;
    Project after_;
    QString mergeKey_;
    quint64 historyGeneration_;
    bool isApplied_ = false;
};

}  // namespace tavorin

/*
 * Passes the editor's two kinds of write straight to ProjectStore, an undoable named transaction
 * or an output switch, and returns the store's result.
 */
#include "views/canvas_editor_commit.h"

#include "store/project_store.h"

namespace tavorin {

bool commitEdit(ProjectStore& store, const QString& actionName,
                const std::function<void(Project&)>& change, const QString& mergeKey) {
    return store.transact(actionName, change, mergeKey);
}

bool switchOutputs(ProjectStore& store, const std::function<void(Project&)>& change) {
    return store.switchOutputs(change);
}

}  // namespace tavorin

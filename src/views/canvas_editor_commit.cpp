#include "views/canvas_editor_commit.h"

#include "store/project_store.h"

namespace tavorin {

bool commitEdit(ProjectStore& store, const QString& actionName,
                const std::function<void(Project&)>& change, const QString& mergeKey) {
    Q_UNUSED(actionName);
    Q_UNUSED(mergeKey);
    Project next = store.project();
    change(next);
    if (next == store.project()) {
        return false;
    }
    store.setProject(std::move(next));
    return true;
}

bool switchOutputs(ProjectStore& store, const std::function<void(Project&)>& change) {
    return commitEdit(store, QString(), change);
}

}  // namespace tavorin

#pragma once

#include "model/project.h"

#include <QString>

#include <functional>

namespace tavorin {

class ProjectStore;

// The editor's one way into the store: one user action, one transaction named `actionName`;
// steps of one gesture share `mergeKey` and become one undo step. Returns whether anything
// changed.
bool commitEdit(ProjectStore& store, const QString& actionName,
                const std::function<void(Project&)>& change, const QString& mergeKey = {});

// Turns outputs live or off (only their isLive / isEnabled): one commit, never an undo step.
bool switchOutputs(ProjectStore& store, const std::function<void(Project&)>& change);

}  // namespace tavorin

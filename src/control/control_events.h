#pragma once

#include "model/project.h"
#include "store/project_change.h"

#include <QJsonObject>
#include <QString>

namespace tavorin {

// The event messages of the WebSocket and how a burst of them is folded into one.
namespace ControlEvents {

// {"type": "event", "event": name, "revision": revision, "data": data}
QJsonObject message(const QString& name, quint64 revision, const QJsonObject& data);

// The project's own fields (everything but its record lists) in the file's form.
QJsonObject projectFields(const Project& project);

// What `change` did to `project` (the project after it), in the file's form: {"changed":
// {"mappings": [every record added or changed, whole]}, "removed": {"mappings": [ids]},
// "project": {"name": ...} with the own fields that differ from `fields`}. Kinds with nothing
// changed are left out. `fields` is the own fields as last told, and is brought up to date.
QJsonObject projectDifference(const ProjectChange& change, const Project& project,
                              QJsonObject& fields);

// One projectChanged data standing for `older` followed by `newer`: records by id, the newest
// winning; a record removed after its change is removed, one changed after its removal is back.
QJsonObject mergedDifference(const QJsonObject& older, const QJsonObject& newer);

// One pending event of a client replaced by a newer one of the same name. projectChanged
// merges its data; every other event is state, and the newer simply wins.
QJsonObject coalesced(const QJsonObject& older, const QJsonObject& newer);

}  // namespace ControlEvents
}  // namespace tavorin

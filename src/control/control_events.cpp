/*
 * Builds the WebSocket event messages and folds a later pending event into an earlier one.
 * projectDifference turns a ProjectChange and the project after it into changed records, removed
 * ids and changed own fields, using describeChanges for each record kind and projectFields for the
 * own fields. The caller keeps the own fields last told and passes them back each time.
 * mergedDifference and coalesced then combine two such data objects by record id, so a client that
 * falls behind gets one event with the net effect.
 */
#include "control/control_events.h"

#include "model/project_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace tavorin::ControlEvents {
namespace {

const QString kChanged = QStringLiteral("changed");
const QString kRemoved = QStringLiteral("removed");
const QString kProject = QStringLiteral("project");
const QString kId = QStringLiteral("id");

// The keys of the record lists, used both to strip them from the own fields and to walk them when
// merging; in a merge, any other key keeps the older data's value.
const QStringList& recordKinds() {
    static const QStringList kinds{QStringLiteral("canvases"), QStringLiteral("sources"),
                                   QStringLiteral("mappings"), QStringLiteral("outputs"),
                                   QStringLiteral("routes"),   QStringLiteral("splits")};
    return kinds;
}

// Replaces or appends each record of `newer` in `records` by id.
QJsonArray withRecords(QJsonArray records, const QJsonArray& newer) {
    // Example: records [a, b] and newer [b2, c], where b2 has b's id, give [a, b2, c]; a replaced
    // record keeps its place and a new one goes to the end.
    for (const QJsonValue& record : newer) {
        const QString id = record.toObject().value(kId).toString();
        bool replaced = false;
        for (qsizetype i = 0; i < records.size() && !replaced; ++i) {
            if (records[i].toObject().value(kId).toString() == id) {
                records[i] = record;
                replaced = true;
            }
        }
        if (!replaced) {
            records.append(record);
        }
    }
    return records;
}

// With recordsById, each value is a record and its "id" is compared; without it, each value is
// itself an id. Ids compare as JSON values, so the strings must match exactly.
QJsonArray withoutIds(const QJsonArray& values, const QJsonArray& ids, bool recordsById) {
    QJsonArray kept;
    for (const QJsonValue& value : values) {
        const QJsonValue id = recordsById ? value.toObject().value(kId) : value;
        if (!ids.contains(id)) {
            kept.append(value);
        }
    }
    return kept;
}

template <typename Record>
QJsonObject recordObject(const Record& record) {
    // Gets the record's file form by encoding it and parsing the bytes back; a record that fails
    // to encode becomes an empty object.
    const Result<QByteArray> bytes = json::encodeDocument(record, /*prettyPrinted=*/false);
    return bytes ? QJsonDocument::fromJson(bytes.value()).object() : QJsonObject{};
}

// The records `changes` names as added or changed, whole and in project order, then the ids
// it names as removed, into `changed` and `removed` under `kind`.
template <typename Record>
void describeChanges(const QString& kind, const RecordChanges& changes,
                     const QList<Record>& records, QJsonObject& changed, QJsonObject& removed) {
    // Added and changed ids go into one set and the project's own list is walked, so each record
    // is sent once, in project order, with its current contents. A named id no longer in the
    // project is skipped.
    if (!changes.added.isEmpty() || !changes.changed.isEmpty()) {
        QSet<QUuid> named(changes.added.cbegin(), changes.added.cend());
        named.unite(QSet<QUuid>(changes.changed.cbegin(), changes.changed.cend()));
        QJsonArray objects;
        for (const Record& record : records) {
            if (named.contains(record.id)) {
                objects.append(recordObject(record));
            }
        }
        changed.insert(kind, objects);
    }
    if (!changes.removed.isEmpty()) {
        QJsonArray ids;
        for (const QUuid& id : changes.removed) {
            ids.append(uuidString(id));
        }
        removed.insert(kind, ids);
    }
}

QJsonArray idsOf(const QJsonArray& records) {
    QJsonArray ids;
    for (const QJsonValue& record : records) {
        ids.append(record.toObject().value(kId));
    }
    return ids;
}

// An empty list drops the kind, so merged data names only the kinds that have something in them.
void setOrRemove(QJsonObject& object, const QString& key, const QJsonArray& array) {
    if (array.isEmpty()) {
        object.remove(key);
    } else {
        object.insert(key, array);
    }
}

}  // namespace

QJsonObject message(const QString& name, quint64 revision, const QJsonObject& data) {
    return {{QStringLiteral("type"), QStringLiteral("event")},
            {QStringLiteral("event"), name},
            {QStringLiteral("revision"), qint64(revision)},
            {QStringLiteral("data"), data}};
}

QJsonObject projectFields(const Project& project) {
    // A Project carrying only the own fields is encoded, and the record-list keys are then removed
    // outright, so the result never holds any of them.
    Project own;
    own.id = project.id;
    own.name = project.name;
    own.schemaVersion = project.schemaVersion;
    own.createdAt = project.createdAt;
    own.updatedAt = project.updatedAt;
    QJsonObject fields = recordObject(own);
    for (const QString& kind : recordKinds()) {
        fields.remove(kind);
    }
    return fields;
}

QJsonObject projectDifference(const ProjectChange& change, const Project& project,
                              QJsonObject& fields) {
    QJsonObject changed;
    QJsonObject removed;
    describeChanges(QStringLiteral("canvases"), change.canvases, project.canvases, changed, removed);
    describeChanges(QStringLiteral("sources"), change.sources, project.sources, changed, removed);
    describeChanges(QStringLiteral("mappings"), change.mappings, project.mappings, changed, removed);
    describeChanges(QStringLiteral("outputs"), change.outputs, project.outputs, changed, removed);
    describeChanges(QStringLiteral("routes"), change.routes, project.routes, changed, removed);
    describeChanges(QStringLiteral("splits"), change.splits, project.splits, changed, removed);
    QJsonObject top;
    // Own fields are compared only when the change says they were touched, and a key in `fields`
    // that is missing now is not reported. Example: fields {"name": "A"} and now {"name": "B"}
    // give "project": {"name": "B"}, and `fields` becomes now.
    if (change.details) {
        const QJsonObject now = projectFields(project);
        for (auto field = now.constBegin(); field != now.constEnd(); ++field) {
            if (fields.value(field.key()) != field.value()) {
                top.insert(field.key(), field.value());
            }
        }
        fields = now;
    }
    QJsonObject difference;
    if (!changed.isEmpty()) {
        difference.insert(kChanged, changed);
    }
    if (!removed.isEmpty()) {
        difference.insert(kRemoved, removed);
    }
    if (!top.isEmpty()) {
        difference.insert(kProject, top);
    }
    return difference;
}

QJsonObject mergedDifference(const QJsonObject& older, const QJsonObject& newer) {
    // Example for mappings: older changed [m1] and removed [m2], newer changed [m2'] and removed
    // [m1]. Records become [m1, m2'], then [m2'] once m1 is dropped. Removed ids become [] once m2
    // is changed again, then [m1]. The result is changed [m2'] and removed [m1].
    QJsonObject changed = older.value(kChanged).toObject();
    QJsonObject removed = older.value(kRemoved).toObject();
    const QJsonObject newChanged = newer.value(kChanged).toObject();
    const QJsonObject newRemoved = newer.value(kRemoved).toObject();
    for (const QString& kind : recordKinds()) {
        const QJsonArray changedNow = newChanged.value(kind).toArray();
        const QJsonArray removedNow = newRemoved.value(kind).toArray();
        QJsonArray records = withRecords(changed.value(kind).toArray(), changedNow);
        records = withoutIds(records, removedNow, true);
        // An id changed in `newer` leaves the removed list, and each id newly removed is added
        // once, after the older ones.
        QJsonArray ids = withoutIds(removed.value(kind).toArray(), idsOf(changedNow), false);
        for (const QJsonValue& id : removedNow) {
            if (!ids.contains(id)) {
                ids.append(id);
            }
        }
        setOrRemove(changed, kind, records);
        setOrRemove(removed, kind, ids);
    }
    QJsonObject top = older.value(kProject).toObject();
    const QJsonObject newTop = newer.value(kProject).toObject();
    for (auto field = newTop.constBegin(); field != newTop.constEnd(); ++field) {
        top.insert(field.key(), field.value());
    }
    QJsonObject merged;
    if (!changed.isEmpty()) {
        merged.insert(kChanged, changed);
    }
    if (!removed.isEmpty()) {
        merged.insert(kRemoved, removed);
    }
    if (!top.isEmpty()) {
        merged.insert(kProject, top);
    }
    return merged;
}

QJsonObject coalesced(const QJsonObject& older, const QJsonObject& newer) {
    // Other events carry whole state, so the newer one replaces the older unchanged. For
    // projectChanged, the newer message keeps its type, name and revision, and only its data
    // becomes the merge.
    if (newer.value(QStringLiteral("event")).toString() != QLatin1String("projectChanged")) {
        return newer;
    }
    QJsonObject result = newer;
    result.insert(QStringLiteral("data"),
                  mergedDifference(older.value(QStringLiteral("data")).toObject(),
                                   newer.value(QStringLiteral("data")).toObject()));
    return result;
}

}  // namespace tavorin::ControlEvents

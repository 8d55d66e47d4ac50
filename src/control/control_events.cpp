#include "control/control_events.h"

#include <QJsonArray>

namespace tavorin::ControlEvents {
namespace {

const QString kChanged = QStringLiteral("changed");
const QString kRemoved = QStringLiteral("removed");
const QString kProject = QStringLiteral("project");
const QString kId = QStringLiteral("id");

const QStringList& recordKinds() {
    static const QStringList kinds{QStringLiteral("canvases"), QStringLiteral("sources"),
                                   QStringLiteral("mappings"), QStringLiteral("outputs"),
                                   QStringLiteral("routes"),   QStringLiteral("splits")};
    return kinds;
}

QHash<QString, QJsonObject> byId(const QJsonArray& records) {
    QHash<QString, QJsonObject> result;
    for (const QJsonValue& record : records) {
        result.insert(record.toObject().value(kId).toString(), record.toObject());
    }
    return result;
}

// Replaces or appends each record of `newer` in `records` by id.
QJsonArray withRecords(QJsonArray records, const QJsonArray& newer) {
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

QJsonArray idsOf(const QJsonArray& records) {
    QJsonArray ids;
    for (const QJsonValue& record : records) {
        ids.append(record.toObject().value(kId));
    }
    return ids;
}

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

QJsonObject projectDifference(const QJsonObject& before, const QJsonObject& after) {
    QJsonObject changed;
    QJsonObject removed;
    for (const QString& kind : recordKinds()) {
        const QHash<QString, QJsonObject> old = byId(before.value(kind).toArray());
        QJsonArray changedRecords;
        QJsonArray removedIds;
        QSet<QString> present;
        for (const QJsonValue& value : after.value(kind).toArray()) {
            const QJsonObject record = value.toObject();
            const QString id = record.value(kId).toString();
            present.insert(id);
            if (old.value(id) != record) {
                changedRecords.append(record);
            }
        }
        for (auto record = old.cbegin(); record != old.cend(); ++record) {
            if (!present.contains(record.key())) {
                removedIds.append(record.key());
            }
        }
        setOrRemove(changed, kind, changedRecords);
        setOrRemove(removed, kind, removedIds);
    }
    QJsonObject top;
    for (auto field = after.constBegin(); field != after.constEnd(); ++field) {
        if (!recordKinds().contains(field.key()) && before.value(field.key()) != field.value()) {
            top.insert(field.key(), field.value());
        }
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
    QJsonObject changed = older.value(kChanged).toObject();
    QJsonObject removed = older.value(kRemoved).toObject();
    const QJsonObject newChanged = newer.value(kChanged).toObject();
    const QJsonObject newRemoved = newer.value(kRemoved).toObject();
    for (const QString& kind : recordKinds()) {
        const QJsonArray changedNow = newChanged.value(kind).toArray();
        const QJsonArray removedNow = newRemoved.value(kind).toArray();
        QJsonArray records = withRecords(changed.value(kind).toArray(), changedNow);
        records = withoutIds(records, removedNow, true);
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

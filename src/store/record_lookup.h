#pragma once

#include <QHash>
#include <QList>
#include <QUuid>

namespace tavorin {

// Position of the first record with `id`, or -1 when there is none.
template <typename Record>
qsizetype indexOfId(const QList<Record>& records, const QUuid& id) {
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (records[i].id == id) {
            return i;
        }
    }
    return -1;
}

// The first record with `id`, or null when there is none.
template <typename Record>
const Record* findById(const QList<Record>& records, const QUuid& id) {
    const qsizetype index = indexOfId(records, id);
    return index < 0 ? nullptr : &records[index];
}

// The first record with `id`, to change it in place, or null when there is none.
template <typename Record>
Record* findMutable(QList<Record>& records, const QUuid& id) {
    const qsizetype index = indexOfId(records, id);
    return index < 0 ? nullptr : &records[index];
}

// Removes every record with `id`; whether there was one.
template <typename Record>
bool removeById(QList<Record>& records, const QUuid& id) {
    return records.removeIf([&id](const Record& record) { return record.id == id; }) > 0;
}

// Id -> the first record with that id; later records with the same id are not looked up (a
// list may hold an id twice: the validator reports the records, lookups keep the first).
template <typename Record>
QHash<QUuid, const Record*> firstById(const QList<Record>& records) {
    QHash<QUuid, const Record*> table;
    table.reserve(records.size());
    for (const Record& record : records) {
        if (!table.contains(record.id)) {
            table.insert(record.id, &record);
        }
    }
    return table;
}

}  // namespace tavorin

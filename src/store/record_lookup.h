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

// The position of the first record of each id in a list, taken once, so that many records of
// a list whose records are only edited in place are found without a search each. The table
// stands while the list keeps the length it had when taken; after a record was added or
// removed, and for an empty table, positions are searched for as indexOfId does.
template <typename Record>
class RecordPositions {
public:
    RecordPositions() = default;
    explicit RecordPositions(const QList<Record>& records) : length_(records.size()) {
        positions_.reserve(records.size());
        for (qsizetype i = 0; i < records.size(); ++i) {
            if (!positions_.contains(records[i].id)) {
                positions_.insert(records[i].id, i);
            }
        }
    }

    // indexOfId(records, id), for `records` being the list the table was taken of.
    qsizetype indexIn(const QList<Record>& records, const QUuid& id) const {
        const qsizetype index = records.size() == length_ ? positions_.value(id, -1) : -1;
        return index >= 0 && records[index].id == id ? index : indexOfId(records, id);
    }

private:
    QHash<QUuid, qsizetype> positions_;
    qsizetype length_ = -1;
};

}  // namespace tavorin

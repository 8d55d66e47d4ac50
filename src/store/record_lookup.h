#pragma once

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

}  // namespace tavorin

/*
 * Compares two project snapshots and reports, for each record list, which ids were added, removed
 * or changed and whether the kept records moved, plus whether the top-level project fields differ.
 * changesOf takes shortcuts: lists sharing their storage count as unchanged, lists with the same
 * ids in the same order are compared element by element, and only otherwise are the records
 * indexed by id.
 */
#include "store/project_change.h"

#include <QHash>

#include <algorithm>

namespace tavorin {
namespace {

template <typename Record>
RecordChanges changesOf(const QList<Record>& before, const QList<Record>& after) {
    RecordChanges changes;
    // Implicitly shared QList copies that were never detached point at the same data, so they are
    // equal without comparing a single record.
    if (before.constData() == after.constData() && before.size() == after.size()) {
        return changes;
    }
    const bool sameOrder =
        before.size() == after.size() &&
        std::equal(before.cbegin(), before.cend(), after.cbegin(),
                   [](const Record& a, const Record& b) { return a.id == b.id; });
    if (sameOrder) {
        for (qsizetype i = 0; i < after.size(); ++i) {
            if (!(before[i] == after[i])) {
                changes.changed.append(after[i].id);
            }
        }
        return changes;
    }
    QHash<QUuid, qsizetype> oldIndex;
    oldIndex.reserve(before.size());
    // Walking backwards lets earlier indices overwrite later ones, so with a duplicate id the
    // first occurrence wins.
    for (qsizetype i = before.size() - 1; i >= 0; --i) {
        oldIndex.insert(before[i].id, i);
    }
    QList<QUuid> keptInNewOrder;
    QHash<QUuid, bool> present;
    for (const Record& record : after) {
        present.insert(record.id, true);
        const auto old = oldIndex.constFind(record.id);
        if (old == oldIndex.cend()) {
            changes.added.append(record.id);
        } else {
            keptInNewOrder.append(record.id);
            if (!(before[*old] == record)) {
                changes.changed.append(record.id);
            }
        }
    }
    QList<QUuid> keptBefore;
    for (const Record& record : before) {
        if (!present.contains(record.id)) {
            changes.removed.append(record.id);
        } else {
            keptBefore.append(record.id);
        }
    }
    // Only the order of kept ids counts, so adding or removing alone is not a reordering. For
    // example, A,B,C becoming B,A removes C and compares [A,B] with [B,A], which sets `reordered`.
    changes.reordered = keptBefore != keptInNewOrder;
    return changes;
}

}  // namespace

bool RecordChanges::touches(const QUuid& id) const {
    return added.contains(id) || removed.contains(id) || changed.contains(id);
}

bool ProjectChange::onlyDetails() const {
    // True whenever no record list changed, including when nothing changed at all. The `details`
    // flag is not consulted.
    return canvases.isEmpty() && sources.isEmpty() && mappings.isEmpty() && outputs.isEmpty() &&
           routes.isEmpty() && splits.isEmpty();
}

ProjectChange ProjectChange::between(const Project& before, const Project& after) {
    ProjectChange change;
    change.canvases = changesOf(before.canvases, after.canvases);
    change.sources = changesOf(before.sources, after.sources);
    change.mappings = changesOf(before.mappings, after.mappings);
    change.outputs = changesOf(before.outputs, after.outputs);
    change.routes = changesOf(before.routes, after.routes);
    change.splits = changesOf(before.splits, after.splits);
    // Only the id, name, schema version and the two timestamps are compared here.
    change.details = before.id != after.id || before.name != after.name ||
                     before.schemaVersion != after.schemaVersion ||
                     before.createdAt != after.createdAt || before.updatedAt != after.updatedAt;
    return change;
}

}  // namespace tavorin

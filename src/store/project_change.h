#pragma once

#include "model/project.h"

#include <QList>
#include <QUuid>

namespace tavorin {

// The records of one kind that a commit added, removed or changed, by id.
struct RecordChanges {
    QList<QUuid> added;
    QList<QUuid> removed;
    QList<QUuid> changed;
    bool reordered = false;  // the same records in another order (for mappings: drawing order)

    bool isEmpty() const { return added.isEmpty() && removed.isEmpty() && changed.isEmpty() && !reordered; }
    // Added, removed or changed.
    bool touches(const QUuid& id) const;
    bool operator==(const RecordChanges&) const = default;
};

// What one commit of the store changed, and the store's revision after it (one more per
// commit, undo and redo included). Listeners update what a notice names instead of comparing
// projects.
struct ProjectChange {
    quint64 revision = 0;
    RecordChanges canvases;
    RecordChanges sources;
    RecordChanges mappings;
    RecordChanges outputs;
    RecordChanges routes;
    RecordChanges splits;
    // The project's own fields: id, name, schema version, dates.
    bool details = false;

    // Nothing but the project's own fields (or nothing at all) changed.
    bool onlyDetails() const;
    // Canvases, mappings or routes: what a canvas's picture is drawn from, sources aside.
    bool drawing() const { return !canvases.isEmpty() || !mappings.isEmpty() || !routes.isEmpty(); }
    bool operator==(const ProjectChange&) const = default;

    // The change from `before` to `after`, with revision 0.
    static ProjectChange between(const Project& before, const Project& after);
};

}  // namespace tavorin

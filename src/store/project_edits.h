#pragma once

#include "model/project.h"

#include <QStringList>
#include <QUuid>

namespace tavorin {

// The edits behind the store's operations, as plain changes of a project value. They never set
// `updatedAt`; the store and the quick fixes decide whether a change counts as a touch.
struct ProjectEdits {
    // The size of a new canvas, source or output, and of a size a fix sets.
    static constexpr PixelSize kDefaultSize{1920, 1080};

    // An output planned by the user rather than taken from a discovered destination: enabled,
    // a placeholder, with a new id.
    static Output placeholderOutput(const QString& name, OutputType type,
                                    const PixelSize& resolution);
    // Appends a planned "New Output" (NDI, 1920 x 1080 at 60 Hz, a placeholder) and returns its id.
    static QUuid appendNewOutput(Project& project);
    // Appends a route from the canvas to the output unless that pair is routed already; returns
    // the id of the route between them.
    static QUuid addRoute(Project& project, const QUuid& canvasId, const QUuid& outputId);
    // Removes the route; an output left without routes goes away when it is a placeholder and
    // goes off air otherwise. Split segments do not keep an output.
    static void removeRoute(Project& project, const QUuid& routeId);
    // Removes the mapping, then the sources no mapping uses any more.
    static void removeMapping(Project& project, const QUuid& mappingId);
    // Merges repeated sources into the first of their kind, then drops every source that no
    // mapping shows. The order of the remaining sources is kept.
    static void removeOrphanedSources(Project& project);
    // `base` when `taken` does not hold it, else the first free of "«base» 2", "«base» 3", ...
    static QString uniqueName(const QStringList& taken, const QString& base);
    // Where a new mapping of `size` goes on the canvas: the first place, top to bottom and then
    // left to right, where it lies inside the canvas without overlapping another mapping of it
    // (places are tried at the canvas's top left and at the right and bottom edges of the
    // mappings); centred on the canvas when there is none.
    static PixelRect freePlace(const Project& project, const QUuid& canvasId, const PixelSize& size);
};

}  // namespace tavorin

#pragma once

#include "model/canvas.h"
#include "model/canvas_output_route.h"
#include "model/mapping.h"
#include "model/output.h"
#include "model/source.h"
#include "model/wall_split.h"

#include <QDateTime>
#include <QList>

namespace tavorin {

inline constexpr qint64 kCurrentSchemaVersion = 1;

// One show: everything a document holds. List order is kept everywhere; the order of
// `mappings` is drawing order.
struct Project {
    QUuid id;
    QString name;
    qint64 schemaVersion = kCurrentSchemaVersion;
    QList<Canvas> canvases;
    QList<Source> sources;
    QList<Mapping> mappings;
    QList<Output> outputs;
    QList<CanvasOutputRoute> routes;
    QList<WallSplit> splits;
    QDateTime createdAt;
    QDateTime updatedAt;
    bool operator==(const Project&) const = default;
};

}  // namespace tavorin

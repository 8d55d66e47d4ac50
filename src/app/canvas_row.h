#pragma once

#include "model/project.h"
#include "outputs/output_engine_status.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

namespace tavorin {

// What the sidebar shows for one canvas.
struct CanvasRow {
    QUuid id;
    QString name;
    QString sizeText;   // "7680 × 2160"
    int liveCount = 0;   // routed outputs that are enabled and live, their engines not in error
    int errorCount = 0;  // routed outputs that are enabled and live, their engines in error

    bool operator==(const CanvasRow&) const = default;

    // One row per canvas, in project order, counting with the engines' statuses by output id.
    static QList<CanvasRow> rowsFor(const Project& project,
                                    const QHash<QUuid, OutputEngineStatus>& statuses = {});
};

// The outputs a canvas is routed to: for every route from the canvas, the first output with
// the route's output id; routes to missing outputs are skipped.
QList<Output> routedOutputs(const Project& project, const QUuid& canvasId);

// "width × height" with a multiplication sign between spaces.
QString pixelSizeText(qint64 width, qint64 height);

}  // namespace tavorin

#include "app/canvas_row.h"

#include "views/canvas_workspace_model.h"

#include <algorithm>

namespace tavorin {

QList<Output> routedOutputs(const Project& project, const QUuid& canvasId) {
    QList<Output> outputs;
    for (const CanvasOutputRoute& route : project.routes) {
        if (route.canvasId != canvasId) {
            continue;
        }
        const auto output = std::find_if(
            project.outputs.cbegin(), project.outputs.cend(),
            [&route](const Output& candidate) { return candidate.id == route.outputId; });
        if (output != project.outputs.cend()) {
            outputs.append(*output);
        }
    }
    return outputs;
}

QString pixelSizeText(qint64 width, qint64 height) {
    return QStringLiteral("%1 \u00D7 %2").arg(width).arg(height);
}

QList<CanvasRow> CanvasRow::rowsFor(const Project& project,
                                    const QHash<QUuid, OutputEngineStatus>& statuses) {
    QList<CanvasRow> rows;
    rows.reserve(project.canvases.size());
    for (const Canvas& canvas : project.canvases) {
        const CanvasWorkspaceModel::LiveCounts counts =
            CanvasWorkspaceModel::liveCounts(routedOutputs(project, canvas.id), statuses);
        rows.append({canvas.id, canvas.name, pixelSizeText(canvas.pixelWidth, canvas.pixelHeight),
                     counts.live, counts.error});
    }
    return rows;
}

}  // namespace tavorin

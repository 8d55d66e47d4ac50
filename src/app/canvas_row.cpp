#include "app/canvas_row.h"

#include <algorithm>

namespace tavorin {

namespace {

bool isOnAir(const Output& output) {
    return output.isEnabled && output.isLive;
}

}  // namespace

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

QList<CanvasRow> CanvasRow::rowsFor(const Project& project) {
    QList<CanvasRow> rows;
    rows.reserve(project.canvases.size());
    for (const Canvas& canvas : project.canvases) {
        const QList<Output> outputs = routedOutputs(project, canvas.id);
        rows.append({canvas.id, canvas.name, pixelSizeText(canvas.pixelWidth, canvas.pixelHeight),
                     static_cast<int>(std::count_if(outputs.cbegin(), outputs.cend(), isOnAir))});
    }
    return rows;
}

}  // namespace tavorin

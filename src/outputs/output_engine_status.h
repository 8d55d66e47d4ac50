#pragma once

#include "outputs/output_engine_state.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QUuid>

#include <optional>

namespace tavorin {

// What an engine last reported about one output.
struct OutputEngineStatus {
    QUuid id;  // the output's id
    OutputEngineState state = OutputEngineState::stopped;
    QString detail;                        // one line for the user, e.g. "Frames: 120"
    std::optional<QDateTime> lastFrameAt;  // absent until the first periodic report
    QMap<QString, QString> info;           // engine-specific extras ("path", "connections", ...)
    // Engine-specific figures for programs that read statuses, grouped by what they describe:
    // {"node": {"state": "showing", "fps": 29.97, ...}}. Empty for most engines.
    QJsonObject figures;
    bool operator==(const OutputEngineStatus&) const = default;
};

}  // namespace tavorin

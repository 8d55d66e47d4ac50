#pragma once

#include "outputs/output_engine_state.h"

#include <QDateTime>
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
    bool operator==(const OutputEngineStatus&) const = default;
};

}  // namespace tavorin

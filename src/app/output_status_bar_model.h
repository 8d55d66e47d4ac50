#pragma once

#include "model/output.h"
#include "outputs/output_engine_status.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

namespace tavorin {

// The engine statuses of one window's outputs, whatever their engines, by output id.
using OutputStatusTable = QHash<QUuid, OutputEngineStatus>;

// What the status bar shows for one live output.
struct LiveOutputCard {
    QUuid id;
    QString title;   // the output's label
    QString symbol;  // by output type
    OutputEngineState state = OutputEngineState::stopped;
    QString statusLabel;
    QString switchText;  // "STOP" for a live output, "LIVE" otherwise
    bool operator==(const LiveOutputCard&) const = default;
};

// Everything the output status bar shows, computed from the project's outputs and the
// engines' statuses. The bar is shown only while `cards` is not empty.
struct OutputStatusBarModel {
    QList<LiveOutputCard> cards;  // the enabled and live outputs, in project order
    int runningCount = 0;
    int errorCount = 0;

    static OutputStatusBarModel make(const QList<Output>& outputs,
                                     const OutputStatusTable& statuses);

    bool isVisible() const { return !cards.isEmpty(); }
    QString runningText() const;  // "2 live"
    QString errorText() const;    // "1 error"
};

// The outputs whose isEnabled and isLive are both set, in project order.
QList<Output> liveOutputs(const QList<Output>& outputs);

// The state and label of an output: the engine's own when its engine has a status for it,
// else stopped with "No engine" (live) or "Standby" (not live).
std::pair<OutputEngineState, QString> statusFor(const Output& output,
                                                const OutputStatusTable& statuses);

// The symbol shown for an output type.
QString symbolFor(OutputType type);

}  // namespace tavorin

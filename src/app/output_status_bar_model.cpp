#include "app/output_status_bar_model.h"

namespace tavorin {

namespace {

const OutputStatusTable* tableFor(OutputType type, const OutputStatusTables& tables) {
    switch (type) {
        case OutputType::ndiOutput:
            return &tables.ndi;
        case OutputType::syphonOutput:
            return &tables.syphon;
        case OutputType::sdiOutput:
            return &tables.deckLink;
        case OutputType::nativeOutput:
            return nullptr;
    }
    return nullptr;
}

}  // namespace

QList<Output> liveOutputs(const QList<Output>& outputs) {
    QList<Output> live;
    for (const Output& output : outputs) {
        if (output.isEnabled && output.isLive) {
            live.append(output);
        }
    }
    return live;
}

std::pair<OutputEngineState, QString> statusFor(const Output& output,
                                                const OutputStatusTables& tables) {
    if (const OutputStatusTable* table = tableFor(output.type, tables)) {
        const auto status = table->constFind(output.id);
        if (status != table->constEnd()) {
            return {status->state, status->detail};
        }
    }
    return {OutputEngineState::stopped,
            output.isLive ? QStringLiteral("No engine") : QStringLiteral("Standby")};
}

QString symbolFor(OutputType type) {
    switch (type) {
        case OutputType::ndiOutput:
            return QStringLiteral("network");
        case OutputType::syphonOutput:
            return QStringLiteral("app.connected.to.app.below.fill");
        case OutputType::sdiOutput:
            return QStringLiteral("cable.connector");
        case OutputType::nativeOutput:
            return QStringLiteral("display");
    }
    return QStringLiteral("display");
}

OutputStatusBarModel OutputStatusBarModel::make(const QList<Output>& outputs,
                                                const OutputStatusTables& tables) {
    OutputStatusBarModel model;
    for (const Output& output : liveOutputs(outputs)) {
        const auto [state, label] = statusFor(output, tables);
        model.cards.append({output.id, output.label(), symbolFor(output.type), state, label,
                            output.isLive ? QStringLiteral("STOP") : QStringLiteral("LIVE")});
        model.runningCount += state == OutputEngineState::running ? 1 : 0;
        model.errorCount += state == OutputEngineState::error ? 1 : 0;
    }
    return model;
}

QString OutputStatusBarModel::runningText() const {
    return QStringLiteral("%1 live").arg(runningCount);
}

QString OutputStatusBarModel::errorText() const {
    return QStringLiteral("%1 error").arg(errorCount);
}

}  // namespace tavorin

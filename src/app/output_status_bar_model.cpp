#include "app/output_status_bar_model.h"

#include "io/builtin/builtin_technologies.h"

namespace tavorin {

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
                                                const OutputStatusTable& statuses) {
    const auto status = statuses.constFind(output.id);
    if (status != statuses.constEnd()) {
        return {status->state, status->detail};
    }
    return {OutputEngineState::stopped,
            output.isLive ? QStringLiteral("No engine") : QStringLiteral("Standby")};
}

QString symbolFor(OutputType type) {
    const OutputKind* kind = builtinTechnologies().outputKind(type);
    return kind != nullptr ? kind->cardSymbol : QStringLiteral("display");
}

OutputStatusBarModel OutputStatusBarModel::make(const QList<Output>& outputs,
                                                const OutputStatusTable& statuses) {
    OutputStatusBarModel model;
    for (const Output& output : liveOutputs(outputs)) {
        const auto [state, label] = statusFor(output, statuses);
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

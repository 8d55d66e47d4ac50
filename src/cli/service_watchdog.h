#pragma once

#include "cli/service_notifier.h"

#include <QHash>
#include <QObject>
#include <QTimer>
#include <QUuid>

#include <optional>

namespace tavorin {
class OutputEngineRegistry;
}

namespace tavorin::cli {

// Keeps the service manager told how play goes: ready once the outputs have started, then a
// watchdog ping at half the manager's timeout as long as every output's thread keeps handling
// the slots of its frame schedule, and stopping at the end. A thread stuck in a runtime or a
// driver stops the pings, so that the manager restarts the player. Does nothing when no service
// manager started the process. Lives on the main thread, whose own stalls also stop the pings.
class ServiceWatchdog : public QObject {
    Q_OBJECT

public:
    explicit ServiceWatchdog(const OutputEngineRegistry& engines, QObject* parent = nullptr);

    // Says READY=1 with `status` and starts the pings when the manager watches this process.
    void start(const QString& status);
    // Says STOPPING=1 and stops the pings.
    void stopping();

private:
    void pingWhileOutputsMove();
    // The outputs whose threads handled no slot since the last check, by label or id.
    QStringList stalledOutputs();

    const OutputEngineRegistry& engines_;
    const std::optional<ServiceNotifier> notifier_;
    QTimer pings_;
    QHash<QUuid, qint64> slotsHandled_;
    bool toldStall_ = false;
};

}  // namespace tavorin::cli

#include "cli/service_watchdog.h"

#include "diagnostics/tv_log.h"
#include "outputs/output_engine_registry.h"

#include <QStringList>

#include <algorithm>

namespace tavorin::cli {

ServiceWatchdog::ServiceWatchdog(const OutputEngineRegistry& engines, QObject* parent)
    : QObject(parent), engines_(engines), notifier_(ServiceNotifier::fromEnvironment()) {
    connect(&pings_, &QTimer::timeout, this, &ServiceWatchdog::pingWhileOutputsMove);
}

void ServiceWatchdog::start(const QString& status) {
    if (!notifier_) {
        return;
    }
    notifier_->notify("READY=1\nSTATUS=" + status.toUtf8());
    const auto timeout = ServiceNotifier::watchdogTimeout();
    if (!timeout) {
        return;
    }
    const auto interval = std::chrono::duration_cast<std::chrono::milliseconds>(*timeout / 2);
    pings_.start(std::max(interval, std::chrono::milliseconds(1)));
    slotsHandled_.clear();
    stalledOutputs();  // the counts the first check compares with
    notifier_->notify("WATCHDOG=1");
}

void ServiceWatchdog::stopping() {
    pings_.stop();
    if (notifier_) {
        notifier_->notify("STOPPING=1");
    }
}

void ServiceWatchdog::pingWhileOutputsMove() {
    const QStringList stalled = stalledOutputs();
    if (stalled.isEmpty()) {
        notifier_->notify("WATCHDOG=1");
        toldStall_ = false;
        return;
    }
    if (!toldStall_) {
        tvLog(QStringLiteral("[Play] No frame slot handled by %1 for %2 ms: the service manager's "
                             "watchdog is no longer fed")
                  .arg(stalled.join(QStringLiteral(", ")))
                  .arg(pings_.interval()));
        toldStall_ = true;
    }
}

QStringList ServiceWatchdog::stalledOutputs() {
    QStringList stalled;
    QHash<QUuid, qint64> now;
    const auto stats = engines_.frameStatsByOutputId();
    for (auto entry = stats.cbegin(); entry != stats.cend(); ++entry) {
        now.insert(entry.key(), entry->slotsHandled);
        const auto before = slotsHandled_.constFind(entry.key());
        if (before != slotsHandled_.cend() && *before == entry->slotsHandled) {
            stalled << entry.key().toString(QUuid::WithoutBraces);
        }
    }
    slotsHandled_ = now;
    return stalled;
}

}  // namespace tavorin::cli

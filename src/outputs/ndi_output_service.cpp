/*
 * Keeps one NDIOutputSession, on a SessionThread of its own, for each enabled and live NDI output,
 * all sharing one CompositeFrameCache so that outputs showing the same picture draw it once.
 * syncWithContext is the main entry point: it stops the sessions of outputs that dropped out,
 * starts sessions for new ones and queues updates to the rest on their own threads, while
 * updateRenderContext only forwards a new context. Statuses come back through a handler tagged
 * with a serial, and acceptStatus keeps only those of the session now registered for the output.
 * Threads of stopped sessions wait in stoppingThreads_ until they report that they have ended.
 */
#include "outputs/ndi_output_service.h"

#include "outputs/ndi_output_session.h"

#include <QPointer>

#include <algorithm>

namespace tavorin {

namespace {

// Any other output, NDI or not, gets no session, and a session it had is stopped by
// syncWithContext.
bool isActive(const Output& output) {
    return output.type == OutputType::ndiOutput && output.isEnabled && output.isLive;
}

QString threadName(const QUuid& outputId) {
    return QStringLiteral("com.tavorin.ndi.") + outputId.toString(QUuid::WithoutBraces).toUpper();
}

}  // namespace

NDIOutputService::NDIOutputService(const NDILoader& library, QObject* parent)
    : QObject(parent), library_(library), composites_(std::make_shared<CompositeFrameCache>()) {}

// All threads are told to end first, so that they wind down together.
NDIOutputService::~NDIOutputService() {
    for (auto& [id, running] : sessions_) {
        running.thread->finish();
    }
    // Clearing both containers then destroys every session thread, running or already stopping.
    sessions_.clear();
    stoppingThreads_.clear();
}

void NDIOutputService::syncWithContext(const QList<Output>& outputs,
                                       const std::optional<OutputRenderContext>& context) {
    // Kept before any session starts, because startSession hands renderContext_ to each new
    // session.
    renderContext_ = context;
    QList<Output> active;
    std::copy_if(outputs.cbegin(), outputs.cend(), std::back_inserter(active), isActive);
    QList<QUuid> activeIds;
    std::transform(active.cbegin(), active.cend(), std::back_inserter(activeIds),
                   [](const Output& output) { return output.id; });

    // Stopping first takes those sessions out of sessions_, so any status they post afterwards
    // fails the serial check in acceptStatus.
    stopSessionsOtherThan(activeIds);
    // A new session's status is signalled by setStatus itself; this flag only covers removals,
    // signalled once at the end.
    const bool statusesRemoved = removeStatusesOtherThan(activeIds);
    for (const Output& output : active) {
        const auto running = sessions_.find(output.id);
        if (running == sessions_.end()) {
            startSession(output);
            continue;
        }
        NDIOutputSession* session = running->second.session;
        // Output and context are captured by value, so the queued call on the session's thread
        // does not depend on the caller's list.
        QMetaObject::invokeMethod(
            session, [session, output, context] { session->update(output, context); },
            Qt::QueuedConnection);
    }
    if (statusesRemoved) {
        emit statusByOutputIdChanged();
    }
}

void NDIOutputService::updateRenderContext(const OutputRenderContext& context) {
    renderContext_ = context;
    for (const auto& [id, running] : sessions_) {
        NDIOutputSession* session = running.session;
        QMetaObject::invokeMethod(
            session, [session, context] { session->updateContext(context); }, Qt::QueuedConnection);
    }
}

// The status handler holds the service weakly: statuses still under way when the service goes
// away are dropped.
void NDIOutputService::startSession(const Output& output) {
    const quint64 serial = nextSerial_++;
    // Example: the first session of an output gets serial 1; if it is stopped and the output comes
    // back, the new session gets 2, and late statuses carrying 1 are dropped.
    auto handler = [service = QPointer(this), serial](const OutputEngineStatus& status) {
        if (service) {
            service->acceptStatus(serial, status);
        }
    };
    auto* session =
        new NDIOutputSession(output, library_, composites_, renderContext_, std::move(handler));
    auto thread = std::make_unique<SessionThread>(session, threadName(output.id));
    sessions_.emplace(output.id, RunningSession{session, std::move(thread), serial});
    // The output shows as starting, or shows the library's load error, until the session reports
    // for itself.
    setStatus(initialStatus(output.id));
    // Queued, so createSender and the first frame run on the session's own thread rather than
    // here.
    QMetaObject::invokeMethod(session, &NDIOutputSession::start, Qt::QueuedConnection);
}

void NDIOutputService::stopSessionsOtherThan(const QList<QUuid>& activeIds) {
    for (auto running = sessions_.begin(); running != sessions_.end();) {
        if (activeIds.contains(running->first)) {
            ++running;
            continue;
        }
        SessionThread* thread = running->second.thread.get();
        // The callback removes the thread from stoppingThreads_ only once it has ended; the raw
        // pointer is used for the match because the unique_ptr is moved away below.
        thread->whenFinished(this, [this, thread] {
            std::erase_if(stoppingThreads_, [thread](const auto& t) { return t.get() == thread; });
        });
        thread->finish();
        stoppingThreads_.push_back(std::move(running->second.thread));
        running = sessions_.erase(running);
    }
}

bool NDIOutputService::removeStatusesOtherThan(const QList<QUuid>& activeIds) {
    // removeIf returns how many statuses it dropped; any at all counts as a change.
    return statusByOutputId_.removeIf(
               [&](const auto& entry) { return !activeIds.contains(entry.key()); }) > 0;
}

// Statuses of a session that has since been stopped, or replaced by a new session for the
// same output, arrive too late to count.
void NDIOutputService::acceptStatus(quint64 serial, const OutputEngineStatus& status) {
    const auto running = sessions_.find(status.id);
    if (running != sessions_.end() && running->second.serial == serial) {
        setStatus(status);
    }
}

void NDIOutputService::setStatus(const OutputEngineStatus& status) {
    const auto known = statusByOutputId_.constFind(status.id);
    // An identical status is neither stored again nor signalled, so repeated reports do not wake
    // listeners.
    if (known != statusByOutputId_.constEnd() && *known == status) {
        return;
    }
    statusByOutputId_.insert(status.id, status);
    emit statusByOutputIdChanged();
}

OutputEngineStatus NDIOutputService::initialStatus(const QUuid& outputId) const {
    const QString detail =
        library_.isAvailable()
            ? QStringLiteral("Starting NDI sender…")
            : library_.loadError().value_or(QStringLiteral("NDI library unavailable"));
    QMap<QString, QString> info;
    // The path is added only when the library was actually loaded from somewhere.
    if (library_.loadedPath()) {
        info.insert(QStringLiteral("path"), *library_.loadedPath());
    }
    return {outputId, OutputEngineState::starting, detail, std::nullopt, info};
}

}  // namespace tavorin

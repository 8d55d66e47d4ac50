/*
 * Keeps one OutputSession per live, enabled output of the engine's type, each on its own
 * SessionThread, and keeps a status per output id. syncWithContext is the main path: it stops the
 * sessions and drops the statuses of outputs no longer active, starts sessions for new ones and
 * queues updates to the rest on their threads. Statuses come back through a handler tagged with
 * the session's serial, so acceptStatus can ignore those of stopped or replaced sessions. Stopping
 * a session asks its stop_source to stop, lets its thread quit, and parks the thread in
 * stoppingThreads_ until its finished signal removes it.
 */
#include "outputs/session_output_engine.h"

#include "outputs/output_session.h"

#include <QPointer>

#include <algorithm>

namespace tavorin {

// Starts with a composite cache of its own; shareComposites may swap in a shared one later.
SessionOutputEngine::SessionOutputEngine(OutputType outputType, QString threadPrefix,
                                         QObject* parent, QRgb nothingRoutedColour)
    : OutputEngine(parent),
      outputType_(outputType),
      threadPrefix_(std::move(threadPrefix)),
      composites_(std::make_shared<CompositeFrameCache>(nothingRoutedColour)) {}

// All threads are told to end first, so that they wind down together.
SessionOutputEngine::~SessionOutputEngine() {
    // The stop is requested before the thread is asked to quit, so a frame being drawn is given up
    // rather than finished.
    for (auto& [id, running] : sessions_) {
        running.stop.request_stop();
        running.thread->finish();
    }
    // Destroying each SessionThread waits for its thread; all were told to quit above, so these
    // waits overlap rather than run one after another.
    sessions_.clear();
    stoppingThreads_.clear();
}

void SessionOutputEngine::syncWithContext(const QList<Output>& outputs,
                                          const std::optional<OutputRenderContext>& context) {
    // Kept so that sessions started later, here or in startSession, get the latest context.
    renderContext_ = context;
    QList<Output> active;
    std::copy_if(outputs.cbegin(), outputs.cend(), std::back_inserter(active),
                 [this](const Output& output) { return isActive(output); });
    QList<QUuid> activeIds;
    std::transform(active.cbegin(), active.cend(), std::back_inserter(activeIds),
                   [](const Output& output) { return output.id; });

    // A stopped output's stoppedStatus, if any, is set here and removed by the next line, so it
    // only shows through the change signal.
    stopSessionsOtherThan(activeIds);
    const bool statusesRemoved = removeStatusesOtherThan(activeIds);
    for (const Output& output : active) {
        const auto running = sessions_.find(output.id);
        // If an id appears twice in `outputs`, the first copy starts the session and the second
        // queues an update to it.
        if (running == sessions_.end()) {
            startSession(output);
            continue;
        }
        OutputSession* session = running->second.session;
        // Queued so that update runs on the session's own thread; `output` and `context` are
        // captured by value because the call runs later.
        QMetaObject::invokeMethod(
            session, [session, output, context] { session->update(output, context); },
            Qt::QueuedConnection);
    }
    if (statusesRemoved) {
        emit statusByOutputIdChanged();
    }
}

void SessionOutputEngine::updateRenderContext(const OutputRenderContext& context) {
    renderContext_ = context;
    // Every running session gets the context; isActive is not checked again here.
    for (const auto& [id, running] : sessions_) {
        OutputSession* session = running.session;
        QMetaObject::invokeMethod(
            session, [session, context] { session->updateContext(context); }, Qt::QueuedConnection);
    }
}

void SessionOutputEngine::stop(const QUuid& outputId) {
    const auto running = sessions_.find(outputId);
    if (running != sessions_.end()) {
        stopSession(running);
    }
    // The status goes even when no session ran, and the signal fires only if one was actually
    // removed.
    if (statusByOutputId_.remove(outputId) > 0) {
        emit statusByOutputIdChanged();
    }
}

void SessionOutputEngine::stopAll() {
    // An empty list makes every id "other", so every session stops and every status goes.
    stopSessionsOtherThan({});
    if (removeStatusesOtherThan({})) {
        emit statusByOutputIdChanged();
    }
}

QHash<QUuid, OutputFrameStats::Snapshot> SessionOutputEngine::frameStatsByOutputId() const {
    QHash<QUuid, OutputFrameStats::Snapshot> stats;
    for (const auto& [id, running] : sessions_) {
        // Each snapshot is taken through the stats pointer kept in RunningSession, not through the
        // session on its own thread; stopped sessions are not listed.
        stats.insert(id, running.frameStats->snapshot());
    }
    return stats;
}

void SessionOutputEngine::shareComposites(
    const std::shared_ptr<CompositeFrameCache>& composites) {
    // A null cache, or one with a different fill colour, is ignored. Sessions already running keep
    // the cache they were given, so only later sessions use the new one.
    if (composites && composites->nothingRoutedColour() == composites_->nothingRoutedColour()) {
        composites_ = composites;
    }
}

bool SessionOutputEngine::isActive(const Output& output) const {
    return output.type == outputType_ && output.isEnabled && output.isLive;
}

// The status handler holds the engine weakly: statuses still under way when the engine goes
// away are dropped.
void SessionOutputEngine::startSession(const Output& output) {
    // Serials start at 1 and only grow, so a restarted output's new session never shares a serial
    // with its old one.
    const quint64 serial = nextSerial_++;
    auto handler = [engine = QPointer(this), serial](const OutputEngineStatus& status) {
        if (engine) {
            engine->acceptStatus(serial, status);
        }
    };
    std::stop_source stop;
    auto* session = new OutputSession(output, makeSender(output), composites_, renderContext_,
                                      std::move(handler), stop.get_token());
    // For example, the prefix "com.tavorin.syphon." followed by the output's id in upper case
    // without braces.
    const QString threadName = threadPrefix_ + output.id.toString(QUuid::WithoutBraces).toUpper();
    // Read before SessionThread moves the session to its thread; after that, the session is only
    // reached through queued calls.
    std::shared_ptr<const OutputFrameStats> frameStats = session->frameStats();
    auto thread = std::make_unique<SessionThread>(session, threadName);
    sessions_.emplace(output.id, RunningSession{session, std::move(frameStats), std::move(thread),
                                                stop, serial});
    setStatus(startingStatus(output.id));
    // Queued behind the starting status set above, so the session's own reports replace it.
    QMetaObject::invokeMethod(session, &OutputSession::start, Qt::QueuedConnection);
}

void SessionOutputEngine::stopSessionsOtherThan(const QList<QUuid>& activeIds) {
    // The next iterator is taken first, because stopSession erases the current entry.
    for (auto running = sessions_.begin(); running != sessions_.end();) {
        const auto next = std::next(running);
        if (!activeIds.contains(running->first)) {
            stopSession(running);
        }
        running = next;
    }
}

void SessionOutputEngine::stopSession(std::map<QUuid, RunningSession>::iterator running) {
    if (const std::optional<OutputEngineStatus> stopped = stoppedStatus(running->first)) {
        setStatus(*stopped);
    }
    running->second.stop.request_stop();
    SessionThread* thread = running->second.thread.get();
    // Connected before finish(), so the finished signal cannot be missed by a thread that quits at
    // once. The queued handler runs on this engine's thread and destroys the SessionThread, which
    // waits for the thread to end.
    thread->whenFinished(this, [this, thread] {
        std::erase_if(stoppingThreads_, [thread](const auto& t) { return t.get() == thread; });
    });
    thread->finish();
    // Moved out before the map entry is erased, so the thread outlives its RunningSession until
    // the handler above removes it.
    stoppingThreads_.push_back(std::move(running->second.thread));
    sessions_.erase(running);
}

bool SessionOutputEngine::removeStatusesOtherThan(const QList<QUuid>& activeIds) {
    return statusByOutputId_.removeIf(
               [&](const auto& entry) { return !activeIds.contains(entry.key()); }) > 0;
}

// Statuses of a session that has since been stopped, or replaced by a new session for the
// same output, arrive too late to count.
void SessionOutputEngine::acceptStatus(quint64 serial, const OutputEngineStatus& status) {
    const auto running = sessions_.find(status.id);
    // A matching id is not enough: a session started later for the same output has a newer serial.
    if (running != sessions_.end() && running->second.serial == serial) {
        setStatus(status);
    }
}

void SessionOutputEngine::setStatus(const OutputEngineStatus& status) {
    const auto known = statusByOutputId_.constFind(status.id);
    // An equal status emits nothing, so repeated reports of the same state do not signal
    // listeners.
    if (known != statusByOutputId_.constEnd() && *known == status) {
        return;
    }
    statusByOutputId_.insert(status.id, status);
    emit statusByOutputIdChanged();
}

}  // namespace tavorin

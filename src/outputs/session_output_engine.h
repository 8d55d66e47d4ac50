#pragma once

#include "outputs/composite_frame_cache.h"
#include "outputs/output_engine.h"
#include "outputs/output_sender.h"
#include "outputs/session_thread.h"

#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace tavorin {

class OutputSession;

// The engine machinery every output type shares: one OutputSession, on a thread of its own, per
// enabled live output of the engine's type, all drawing through one composite cache (its own, or
// the one the engines of its registry share), with their
// statuses collected on the main thread. A concrete engine only says how a sender for one
// output is made (OutputSender: open, send a BGRA frame, report connections) and what the
// status of an output just started says.
class SessionOutputEngine : public OutputEngine {
    Q_OBJECT

public:
    // Stops every session and joins every session thread.
    ~SessionOutputEngine() override;

    OutputType outputType() const override { return outputType_; }
    void syncWithContext(const QList<Output>& outputs,
                         const std::optional<OutputRenderContext>& context) override;
    void updateRenderContext(const OutputRenderContext& context) override;
    void stop(const QUuid& outputId) override;
    void stopAll() override;
    const QHash<QUuid, OutputEngineStatus>& statusByOutputId() const override {
        return statusByOutputId_;
    }
    QHash<QUuid, OutputFrameStats::Snapshot> frameStatsByOutputId() const override;
    // Taken only when it fills the frames of unrouted outputs with this engine's colour.
    void shareComposites(const std::shared_ptr<CompositeFrameCache>& composites) override;

protected:
    // `threadPrefix` names the session threads: prefix + the output's id. Outputs to which
    // nothing is routed send frames of `nothingRoutedColour`.
    SessionOutputEngine(OutputType outputType, QString threadPrefix, QObject* parent,
                        QRgb nothingRoutedColour = kNothingRoutedColour);

    // The sender of a new session for `output`, made on the main thread.
    virtual std::unique_ptr<OutputSender> makeSender(const Output& output) const = 0;
    // The status an output has from its start until its session reports.
    virtual OutputEngineStatus startingStatus(const QUuid& outputId) const = 0;
    // The status an output shows for a moment when it stops, before its status is removed;
    // none by default.
    virtual std::optional<OutputEngineStatus> stoppedStatus(const QUuid& outputId) const {
        Q_UNUSED(outputId);
        return std::nullopt;
    }

private:
    struct RunningSession {
        OutputSession* session;  // lives on `thread`
        std::shared_ptr<const OutputFrameStats> frameStats;
        std::unique_ptr<SessionThread> thread;
        std::stop_source stop;   // ends the frame in hand when the session stops
        quint64 serial;  // tells this session's statuses from those of earlier ones
    };

    bool isActive(const Output& output) const;
    void startSession(const Output& output);
    void stopSessionsOtherThan(const QList<QUuid>& activeIds);
    void stopSession(std::map<QUuid, RunningSession>::iterator running);
    bool removeStatusesOtherThan(const QList<QUuid>& activeIds);
    void acceptStatus(quint64 serial, const OutputEngineStatus& status);
    void setStatus(const OutputEngineStatus& status);

    const OutputType outputType_;
    const QString threadPrefix_;
    std::shared_ptr<CompositeFrameCache> composites_;
    std::optional<OutputRenderContext> renderContext_;
    std::map<QUuid, RunningSession> sessions_;
    // Threads of stopped sessions, until they have ended.
    std::vector<std::unique_ptr<SessionThread>> stoppingThreads_;
    QHash<QUuid, OutputEngineStatus> statusByOutputId_;
    quint64 nextSerial_ = 1;
};

}  // namespace tavorin

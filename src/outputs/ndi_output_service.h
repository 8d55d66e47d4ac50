#pragma once

#include "outputs/composite_frame_cache.h"
#include "outputs/ndi_loader.h"
#include "outputs/session_thread.h"
#include "model/output.h"
#include "render/output_engine_status.h"
#include "render/output_render_context.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QUuid>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tavorin {

class NDIOutputSession;

// Sends the canvases of a document's live NDI outputs to the network: one NDIOutputSession,
// on a thread of its own, per output of type NDI that is enabled and live. Lives on the main
// thread; every call below is made there. Destroying the service stops every session, destroys
// every sender and joins every session thread.
class NDIOutputService : public QObject {
    Q_OBJECT

public:
    explicit NDIOutputService(const NDILoader& library = NDILoader::shared(),
                              QObject* parent = nullptr);
    ~NDIOutputService() override;

    // Keeps the context, then starts a session for every active output that has none, updates
    // the sessions of the others and stops the sessions of outputs no longer active. Statuses
    // of outputs that are no longer active are removed at once.
    void syncWithContext(const QList<Output>& outputs,
                         const std::optional<OutputRenderContext>& context);
    // Keeps the context and hands it to every session.
    void updateRenderContext(const OutputRenderContext& context);

    // The latest status of every active output.
    const QHash<QUuid, OutputEngineStatus>& statusByOutputId() const { return statusByOutputId_; }

signals:
    void statusByOutputIdChanged();

private:
    struct RunningSession {
        NDIOutputSession* session;  // lives on `thread`
        std::unique_ptr<SessionThread> thread;
        quint64 serial;  // tells this session's statuses from those of earlier ones
    };

    void startSession(const Output& output);
    void stopSessionsOtherThan(const QList<QUuid>& activeIds);
    bool removeStatusesOtherThan(const QList<QUuid>& activeIds);
    void acceptStatus(quint64 serial, const OutputEngineStatus& status);
    void setStatus(const OutputEngineStatus& status);
    OutputEngineStatus initialStatus(const QUuid& outputId) const;

    const NDILoader& library_;
    const std::shared_ptr<CompositeFrameCache> composites_;
    std::optional<OutputRenderContext> renderContext_;
    std::map<QUuid, RunningSession> sessions_;
    // Threads of stopped sessions, until they have ended.
    std::vector<std::unique_ptr<SessionThread>> stoppingThreads_;
    QHash<QUuid, OutputEngineStatus> statusByOutputId_;
    quint64 nextSerial_ = 1;
};

}  // namespace tavorin

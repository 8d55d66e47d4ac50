#pragma once

#include "control/http_request_handler.h"
#include "control/http_response.h"
#include "control/process_usage.h"
#include "control/snapshot_renderer.h"
#include "outputs/output_frame_stats.h"
#include "session/document_session.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

namespace tavorin {

// The requests of the remote-control API over one session: what it reads (status, project,
// validation messages, pictures) and the edits it makes, each through the store as one
// transaction. Tells what each commit changed, from the store's notice, as event data. Protocol
// free: the HTTP connections and the WebSocket clients both come here. Lives on the main thread;
// every request is answered in microseconds except pictures, which are drawn on other threads.
class ControlApi : public QObject, public HttpRequestHandler {
    Q_OBJECT

public:
    static constexpr int kStatsIntervalMs = 1000;
    static constexpr int kMaxBatchRequests = 1000;
    static constexpr int kDefaultSnapshotWidth = 320;
    static constexpr int kMaxSnapshotWidth = 1920;

    using Request = ApiRequest;

    explicit ControlApi(DocumentSession& session, QObject* parent = nullptr);

    // Answers one request through `reply`, at once or (pictures) later on the main thread unless
    // `receiver` is gone by then.
    void handle(const Request& request, QObject* receiver, const Reply& reply) override;

    // The store's revision.
    quint64 revision() const;
    QJsonObject status() const;
    // The project in the file's form, written once per revision it is asked for at.
    QJsonObject project() const;
    QJsonObject issues() const;
    QJsonObject outputStates() const;

signals:
    // One commit of the store: the new revision and what changed (ControlEvents form).
    void projectChanged(quint64 revision, const QJsonObject& difference);
    // An output went live or off, or its engine's state changed.
    void outputStateChanged(quint64 revision, const QJsonObject& data);
    void issuesChanged(quint64 revision, const QJsonObject& data);
    // Once a second: the status.
    void statsSampled(quint64 revision, const QJsonObject& status);

private:
    HttpResponse serve(const Request& request, const QStringList& segments);
    HttpResponse commit(const QList<struct ControlOperation>& operations, const QString& action);
    HttpResponse batch(const QByteArray& body);
    void snapshot(const Request& request, const QStringList& segments, QObject* receiver,
                  const Reply& reply);
    quint64 framesKey(const QUuid& canvasId, const OutputRenderContext& context) const;

    void followProject(const ProjectChange& change);
    void followStatuses();
    void followFrames();
    void sampleStats();
    QJsonArray outputStatesArray() const;

    DocumentSession& session_;
    SnapshotRenderer snapshots_;
    ProcessUsage usage_;
    QTimer statsTimer_;
    mutable std::optional<QJsonObject> projectJson_;
    QJsonObject projectFields_;
    QJsonArray lastOutputStates_;
    QHash<QUuid, double> fpsByOutput_;
    QHash<QUuid, OutputFrameStats::Snapshot> lastFrameStats_;
    QElapsedTimer sinceStatsSample_;
    QHash<QUuid, quint64> frameIdBySource_;
    QHash<QUuid, QElapsedTimer> frameArrivalBySource_;
};

}  // namespace tavorin

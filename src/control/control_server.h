#pragma once

#include "control/control_api.h"
#include "control/http_api_server.h"
#include "control/osc_server.h"

#include <QWebSocketServer>

#include <memory>
#include <optional>

namespace tavorin {

class EventClient;

// The remote-control server of one session: HTTP and the event WebSocket on one TCP port, OSC
// on a UDP port, the control page at "/". Every request under /api/ carries the token; a
// request from a web page of another origin is refused. The HTTP side is an HttpApiServer over
// the ControlApi, handing the event stream's sockets to QWebSocketServer once the limits, the
// Origin rule and the token have let them through. Lives on the main thread.
class ControlServer : public HttpApiServer {
    Q_OBJECT

public:
    static constexpr const char* kEventsPath = "/api/v1/events";

    ControlServer(DocumentSession& session, QString token, ControlServerOptions options = {},
                  QObject* parent = nullptr);
    ~ControlServer() override;

    // Starts listening; the error says what could not be bound.
    std::optional<QString> listen();
    std::optional<quint16> oscPort() const;

    // A renewed token: event clients identified with the old one are closed with 4009.
    void setToken(const QString& token);
    ControlApi& api() { return *api_; }
    const OscServer* osc() const { return osc_.get(); }
    // The event-stream clients connected now.
    qsizetype eventClientCount() const { return eventClients().size(); }

    // The control page's files, which need no token.
    std::optional<HttpResponse> page(const HttpRequest& request) const override;
    QString webSocketPath() const override { return QLatin1String(kEventsPath); }
    // Takes a socket whose unread bytes begin with a WebSocket upgrade request.
    void acceptWebSocket(QTcpSocket* socket) override;

protected:
    qsizetype webSocketClientCount() const override { return eventClients().size(); }

private:
    ControlServer(std::unique_ptr<ControlApi> api, QString token, ControlServerOptions options,
                  QObject* parent);
    void broadcast(const QJsonObject& event, bool statsOnly = false);
    QList<EventClient*> eventClients() const;

    std::unique_ptr<ControlApi> api_;
    QWebSocketServer webSockets_;
    std::unique_ptr<OscServer> osc_;
};

}  // namespace tavorin

#pragma once

#include "control/control_api.h"
#include "control/control_server_options.h"
#include "control/http_request_parser.h"
#include "control/http_response.h"
#include "control/osc_server.h"

#include <QObject>
#include <QTcpServer>
#include <QWebSocketServer>

#include <memory>
#include <optional>

namespace tavorin {

class EventClient;

// The remote-control server of one session: HTTP and the event WebSocket on one TCP port, OSC
// on a UDP port, the control page at "/". Every request under /api/ carries the token; a
// request from a web page of another origin is refused. Built on QTcpServer with an HTTP/1.1
// reader of its own, handing the event stream's sockets to QWebSocketServer, so that limits,
// the Origin rule and the token apply before anything else is done. Lives on the main thread.
class ControlServer : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kEventsPath = "/api/v1/events";

    ControlServer(DocumentSession& session, QString token, ControlServerOptions options = {},
                  QObject* parent = nullptr);
    ~ControlServer() override;

    // Starts listening; the error says what could not be bound.
    std::optional<QString> listen();
    quint16 httpPort() const { return tcp_.serverPort(); }
    std::optional<quint16> oscPort() const;
    // "http://127.0.0.1:9410/"
    QString pageUrl() const;

    const QString& token() const { return token_; }
    // A renewed token: event clients identified with the old one are closed with 4009.
    void setToken(const QString& token);
    ControlApi& api() { return api_; }
    const ControlServerOptions& options() const { return options_; }
    const OscServer* osc() const { return osc_.get(); }
    // The event-stream clients connected now.
    qsizetype eventClientCount() const { return eventClients().size(); }

    // 403 for a request with an Origin header other than the page's own origin.
    std::optional<HttpResponse> checkOrigin(const HttpRequest& request) const;
    // 401 for a request without the right bearer token.
    std::optional<HttpResponse> checkToken(const HttpRequest& request) const;
    // The control page's files, which need no token.
    std::optional<HttpResponse> page(const HttpRequest& request) const;
    // Takes a socket whose unread bytes begin with a WebSocket upgrade request.
    void acceptWebSocket(QTcpSocket* socket);

private:
    void acceptConnections();
    void broadcast(const QJsonObject& event, bool statsOnly = false);
    QList<EventClient*> eventClients() const;

    ControlServerOptions options_;
    QString token_;
    ControlApi api_;
    QTcpServer tcp_;
    QWebSocketServer webSockets_;
    std::unique_ptr<OscServer> osc_;
};

}  // namespace tavorin

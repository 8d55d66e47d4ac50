#pragma once

#include "control/control_server_options.h"
#include "control/http_request_handler.h"
#include "control/http_request_parser.h"
#include "control/http_response.h"

#include <QObject>
#include <QTcpServer>

#include <optional>

namespace tavorin {

// An HTTP/1.1 server of one API on one TCP port: QTcpServer with a request reader of its own
// (HttpConnection), so that the limits, the Origin rule and the bearer token apply before
// anything else is done; every request under /api/ that passes them goes to the handler. What
// a server serves besides (pages, a WebSocket) its subclass adds. Lives on the main thread.
class HttpApiServer : public QObject {
    Q_OBJECT

public:
    HttpApiServer(HttpRequestHandler& handler, QString token, ControlServerOptions options,
                  QObject* parent = nullptr);
    ~HttpApiServer() override;

    // Starts listening for HTTP; the error says what could not be bound.
    std::optional<QString> listenHttp();
    quint16 httpPort() const { return tcp_.serverPort(); }
    // "http://127.0.0.1:9410/"; the loopback address when listening on every interface.
    QString pageUrl() const;

    const QString& token() const { return token_; }
    HttpRequestHandler& handler() { return handler_; }
    const ControlServerOptions& options() const { return options_; }

    // 403 for a request with an Origin header other than the server's own origin.
    std::optional<HttpResponse> checkOrigin(const HttpRequest& request) const;
    // 401 for a request without the right bearer token.
    std::optional<HttpResponse> checkToken(const HttpRequest& request) const;
    // Answers that need no token (pages); nothing for the rest.
    virtual std::optional<HttpResponse> page(const HttpRequest& request) const;
    // The path of the WebSocket this server takes; empty when it takes none.
    virtual QString webSocketPath() const { return {}; }
    // Takes a socket whose unread bytes begin with an upgrade request for webSocketPath().
    virtual void acceptWebSocket(QTcpSocket* socket);

protected:
    void setHttpToken(const QString& token) { token_ = token; }
    // Clients on the WebSocket, counted against the connection limit.
    virtual qsizetype webSocketClientCount() const { return 0; }
    // Closes every HTTP connection; a subclass whose handler goes first calls it before.
    void closeHttpConnections();
    QTcpServer& tcp() { return tcp_; }

private:
    void acceptConnections();

    HttpRequestHandler& handler_;
    ControlServerOptions options_;
    QString token_;
    QTcpServer tcp_;
};

}  // namespace tavorin

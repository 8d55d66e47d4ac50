#pragma once

#include "control/http_request_parser.h"
#include "control/http_response.h"
#include "control/rate_limiter.h"

#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace tavorin {

class HttpApiServer;

// One TCP client of an HTTP API server speaking HTTP/1.1: reads requests one after the other
// (kept alive, pipelined in order), holds it to its rate, answers, and hands the socket to the
// server when it asks for the server's WebSocket. Writes never block: a client that stops
// reading only stops being read from. Deletes itself when the client goes.
class HttpConnection : public QObject {
    Q_OBJECT

public:
    HttpConnection(QTcpSocket* socket, HttpApiServer& server);

private:
    void readRequests();
    void serve(const HttpRequest& request);
    bool isWebSocketPath(const QString& path) const;
    void respond(const HttpResponse& response, bool keepAlive, bool headOnly = false);
    void fail(int status, const QString& message);
    void handOff();
    void finish();

    QPointer<QTcpSocket> socket_;
    HttpApiServer& server_;
    RateLimiter limiter_;
    QTimer requestTimer_;
    QTimer idleTimer_;
    bool awaitingReply_ = false;
    bool closing_ = false;
};

}  // namespace tavorin

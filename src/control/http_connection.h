#pragma once

#include "control/http_request_parser.h"
#include "control/http_response.h"
#include "control/rate_limiter.h"

#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace tavorin {

class ControlServer;

// One TCP client of the control server speaking HTTP/1.1: reads requests one after the other
// (kept alive, pipelined in order), holds it to its rate, answers, and hands the socket to the
// WebSocket server when it asks for the event stream. Writes never block: a client that stops
// reading only stops being read from. Deletes itself when the client goes.
class HttpConnection : public QObject {
    Q_OBJECT

public:
    HttpConnection(QTcpSocket* socket, ControlServer& server);

private:
    void readRequests();
    void serve(const HttpRequest& request);
    void respond(const HttpResponse& response, bool keepAlive, bool headOnly = false);
    void fail(int status, const QString& message);
    void handOff();
    void finish();

    QPointer<QTcpSocket> socket_;
    ControlServer& server_;
    RateLimiter limiter_;
    QTimer requestTimer_;
    QTimer idleTimer_;
    bool awaitingReply_ = false;
    bool closing_ = false;
};

}  // namespace tavorin

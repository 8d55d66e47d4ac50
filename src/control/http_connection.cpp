/*
 * Runs one HTTP/1.1 client socket for an HttpApiServer. readRequests peeks at the buffered bytes
 * and hands them to HttpRequestParser, and removes them from the socket only once a whole request
 * is there. A parsed request either becomes a WebSocket hand-off or goes through serve, which
 * applies the server's rules in a fixed order before passing it to the handler. While a handler
 * reply is pending no further request is read, so answers leave in request order. Two timers cut
 * off a request that arrives too slowly and a connection left idle.
 */
#include "control/http_connection.h"

#include "control/http_api_server.h"

namespace tavorin {
namespace {

// A client that has this much of our answers unread is not read from until it catches up.
constexpr qint64 kMaxUnreadAnswerBytes = 16 << 20;
// The most bytes of a request looked at: headers and the largest body, with room to spare.
constexpr qint64 kMaxPeekBytes =
    HttpRequestParser::kMaxHeaderBytes + HttpRequestParser::kMaxBodyBytes + 4096;

}  // namespace

HttpConnection::HttpConnection(QTcpSocket* socket, HttpApiServer& server)
    : QObject(&server), socket_(socket), server_(server),
      limiter_(server.options().maxRequestsPerSecond) {
    // The socket becomes a child of this object and is deleted along with it.
    socket->setParent(this);
    requestTimer_.setSingleShot(true);
    requestTimer_.setInterval(server.options().requestTimeoutMs);
    idleTimer_.setSingleShot(true);
    idleTimer_.setInterval(server.options().idleTimeoutMs);
    connect(&requestTimer_, &QTimer::timeout, this,
            [this] { fail(408, QStringLiteral("the request did not arrive whole in time")); });
    connect(&idleTimer_, &QTimer::timeout, this, [this] { socket_->disconnectFromHost(); });
    connect(socket, &QTcpSocket::readyRead, this, &HttpConnection::readRequests);
    // Reading resumes when written bytes drain, since readRequests pauses while too much of our
    // output is still unsent.
    connect(socket, &QTcpSocket::bytesWritten, this, &HttpConnection::readRequests);
    connect(socket, &QTcpSocket::disconnected, this, &HttpConnection::finish);
    // A remote close is not treated as a failure here; any other socket error ends the connection
    // at once.
    connect(socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (error != QAbstractSocket::RemoteHostClosedError) {
            finish();
        }
    });
    idleTimer_.start();
    // Bytes that arrived before the connection was made are read now.
    readRequests();
}

void HttpConnection::readRequests() {
    // Reading stops while a reply is pending, while closing, when the client has fallen 16 MiB
    // behind on our answers, or when nothing is buffered.
    while (socket_ && !awaitingReply_ && !closing_ &&
           socket_->bytesToWrite() < kMaxUnreadAnswerBytes && socket_->bytesAvailable() > 0) {
        const HttpRequestParser::Outcome outcome =
            HttpRequestParser::parse(socket_->peek(std::min(socket_->bytesAvailable(), kMaxPeekBytes)));
        switch (outcome.kind) {
        case HttpRequestParser::Outcome::Kind::needMore:
            // The request deadline starts at the first partial read and is not restarted, so it
            // bounds the whole request and not each piece of it.
            if (!requestTimer_.isActive()) {
                requestTimer_.start();
            }
            idleTimer_.stop();
            return;
        case HttpRequestParser::Outcome::Kind::failure:
            fail(outcome.failure.status, outcome.failure.message);
            return;
        case HttpRequestParser::Outcome::Kind::request:
            requestTimer_.stop();
            // Only an upgrade to the server's own WebSocket path, within the rate, is handed off;
            // any other request falls through to serve. A handed-off upgrade is not skipped, so
            // the server reads it from the socket itself.
            if (outcome.request.isWebSocketUpgrade() && isWebSocketPath(outcome.request.path) &&
                limiter_.allow()) {
                if (auto refusal = server_.checkOrigin(outcome.request)) {
                    socket_->skip(outcome.consumed);
                    respond(*refusal, false);
                    return;
                }
                handOff();
                return;
            }
            socket_->skip(outcome.consumed);
            serve(outcome.request);
            // The loop goes on, so pipelined requests already buffered are served in turn.
            break;
        }
    }
}

// The checks run in this order: rate, Origin, pages (which need no token), the /api/ prefix, the
// token, then the WebSocket path. Each refusal answers the request and keeps the connection only
// if the client asked for keep-alive.
void HttpConnection::serve(const HttpRequest& request) {
    const bool keepAlive = request.keepsAlive();
    const bool headOnly = request.method == "HEAD";
    if (!limiter_.allow()) {
        HttpResponse response = HttpResponse::error(
            429, QStringLiteral("more than %1 requests a second from this client")
                     .arg(server_.options().maxRequestsPerSecond));
        response.addHeader("Retry-After", "1");
        respond(response, keepAlive, headOnly);
        return;
    }
    if (auto refusal = server_.checkOrigin(request)) {
        respond(*refusal, keepAlive, headOnly);
        return;
    }
    if (auto page = server_.page(request)) {
        respond(*page, keepAlive, headOnly);
        return;
    }
    if (!request.path.startsWith(QLatin1String("/api/"))) {
        respond(HttpResponse::error(404, QStringLiteral("no such page: %1").arg(request.path)),
                keepAlive, headOnly);
        return;
    }
    if (auto refusal = server_.checkToken(request)) {
        respond(*refusal, keepAlive, headOnly);
        return;
    }
    if (isWebSocketPath(request.path)) {
        respond(HttpResponse::error(400, QStringLiteral("%1 is a WebSocket; connect with an "
                                                         "Upgrade: websocket request")
                                             .arg(request.path)),
                keepAlive, headOnly);
        return;
    }
    const qsizetype question = request.target.indexOf('?');
    // The path passed on is the raw target before '?', still percent-encoded.
    ApiRequest apiRequest{request.method,
                          question < 0 ? request.target : request.target.left(question),
                          request.query, request.body, false};
    // The flag is set before handle is called, since the handler may reply at once.
    awaitingReply_ = true;
    server_.handler().handle(apiRequest, this, [this, keepAlive, headOnly](const HttpResponse& response) {
        awaitingReply_ = false;
        respond(response, keepAlive, headOnly);
        // Pictures are answered later; go on with what arrived meanwhile.
        QMetaObject::invokeMethod(this, &HttpConnection::readRequests, Qt::QueuedConnection);
    });
}

bool HttpConnection::isWebSocketPath(const QString& path) const {
    const QString webSocket = server_.webSocketPath();
    return !webSocket.isEmpty() && path == webSocket;
}

// Without keep-alive, closing_ blocks any later answer, and disconnectFromHost still sends what
// was written. The idle timer restarts only when no further bytes are waiting.
void HttpConnection::respond(const HttpResponse& response, bool keepAlive, bool headOnly) {
    if (!socket_ || closing_) {
        return;
    }
    socket_->write(response.serialized(keepAlive, headOnly));
    if (!keepAlive) {
        closing_ = true;
        socket_->disconnectFromHost();
    } else if (socket_->bytesAvailable() == 0) {
        idleTimer_.start();
    }
}

void HttpConnection::fail(int status, const QString& message) {
    // A parse failure or timeout always closes the connection after the error answer.
    respond(HttpResponse::error(status, message), false);
}

void HttpConnection::handOff() {
    // Clearing socket_ first means readRequests, respond and the timers no longer touch the
    // socket, and disconnecting its signals stops it from reaching this object before the server
    // takes over.
    QTcpSocket* socket = socket_;
    socket_ = nullptr;
    requestTimer_.stop();
    idleTimer_.stop();
    socket->disconnect(this);
    server_.acceptWebSocket(socket);
    deleteLater();
}

// The connection deletes itself once control returns to the event loop.
void HttpConnection::finish() {
    closing_ = true;
    deleteLater();
}

}  // namespace tavorin

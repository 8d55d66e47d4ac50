/*
 * Accepts TCP clients for one HTTP API and holds the rules every request is checked against. Each
 * accepted socket becomes an HttpConnection child, and the connection calls back into checkOrigin,
 * page, checkToken and the handler. Subclasses extend it through page, webSocketPath,
 * acceptWebSocket and webSocketClientCount, and the base versions serve nothing beyond the API.
 */
#include "control/http_api_server.h"

#include "control/control_token_store.h"
#include "control/http_connection.h"

namespace tavorin {

HttpApiServer::HttpApiServer(HttpRequestHandler& handler, QString token,
                             ControlServerOptions options, QObject* parent)
    : QObject(parent), handler_(handler), options_(std::move(options)), token_(std::move(token)) {
    // Caps the connections QTcpServer queues before acceptConnections takes them.
    tcp_.setMaxPendingConnections(options_.maxConnections);
    connect(&tcp_, &QTcpServer::newConnection, this, &HttpApiServer::acceptConnections);
}

// Connections are deleted before the server's members, since they refer back to the server and to
// its handler.
HttpApiServer::~HttpApiServer() {
    closeHttpConnections();
}

void HttpApiServer::closeHttpConnections() {
    // Only direct children are deleted, which is where acceptConnections puts each HttpConnection.
    for (HttpConnection* connection : findChildren<HttpConnection*>(Qt::FindDirectChildrenOnly)) {
        delete connection;
    }
}

std::optional<QString> HttpApiServer::listenHttp() {
    if (!tcp_.listen(options_.httpAddress, options_.httpPort)) {
        return QStringLiteral("cannot listen on %1 port %2: %3")
            .arg(options_.httpAddress.toString())
            .arg(options_.httpPort)
            .arg(tcp_.errorString());
    }
    return std::nullopt;
}

QString HttpApiServer::pageUrl() const {
    QHostAddress address = tcp_.serverAddress();
    if (address == QHostAddress::Any || address == QHostAddress::AnyIPv4 ||
        address == QHostAddress::AnyIPv6) {
        address = QHostAddress::LocalHost;
    }
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QLatin1Char('[') + address.toString() + QLatin1Char(']')
                             : address.toString();
    return QStringLiteral("http://%1:%2/").arg(host).arg(httpPort());
}

void HttpApiServer::acceptConnections() {
    // Every pending socket is taken in one call. HTTP connections and WebSocket clients share one
    // limit.
    while (QTcpSocket* socket = tcp_.nextPendingConnection()) {
        const qsizetype open = findChildren<HttpConnection*>(Qt::FindDirectChildrenOnly).size() +
                               webSocketClientCount();
        if (open >= options_.maxConnections) {
            // A refused client gets a 503 without keep-alive, and its socket deletes itself once
            // the client has disconnected.
            socket->write(HttpResponse::error(503, QStringLiteral("too many clients are connected"))
                              .serialized(false));
            socket->disconnectFromHost();
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            continue;
        }
        new HttpConnection(socket, *this);
    }
}

void HttpApiServer::acceptWebSocket(QTcpSocket* socket) {
    // The base server takes no WebSocket, so a handed-off socket is simply deleted.
    socket->deleteLater();
}

std::optional<HttpResponse> HttpApiServer::page(const HttpRequest& request) const {
    Q_UNUSED(request);
    return std::nullopt;
}

std::optional<HttpResponse> HttpApiServer::checkOrigin(const HttpRequest& request) const {
    if (!request.hasHeader("origin")) {
        return std::nullopt;
    }
    const QByteArray origin = request.header("origin");
    const QByteArray own = "http://" + request.header("host");
    if (origin.compare(own, Qt::CaseInsensitive) == 0) {
        return std::nullopt;
    }
    return HttpResponse::error(403, QStringLiteral("requests from the web page at %1 are refused; "
                                                   "only the control page at %2 may call this "
                                                   "server")
                                        .arg(QString::fromLatin1(origin), QString::fromLatin1(own)));
}

std::optional<HttpResponse> HttpApiServer::checkToken(const HttpRequest& request) const {
    const QByteArray authorization = request.header("authorization");
    HttpResponse refusal;
    // The scheme is matched without regard to case, then mid(7) drops the seven characters of
    // "bearer " and the rest is trimmed. Both refusals carry a WWW-Authenticate header.
    if (!authorization.toLower().startsWith("bearer ")) {
        refusal = HttpResponse::error(401, QStringLiteral("missing \"Authorization: Bearer "
                                                          "TOKEN\" header; tavorin-cli "
                                                          "control-token prints the token"));
    } else if (!ControlTokenStore::matches(token_, QString::fromLatin1(authorization.mid(7).trimmed()))) {
        refusal = HttpResponse::error(401, QStringLiteral("wrong token"));
    } else {
        return std::nullopt;
    }
    refusal.addHeader("WWW-Authenticate", "Bearer realm=\"Tavorin\"");
    return refusal;
}

}  // namespace tavorin

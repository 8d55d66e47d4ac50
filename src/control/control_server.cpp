#include "control/control_server.h"

#include "control/control_events.h"
#include "control/control_token_store.h"
#include "control/event_client.h"
#include "control/http_connection.h"

#include <QFile>

namespace tavorin {
namespace {

struct PageFile {
    const char* path;
    const char* resource;
    const char* contentType;
};

constexpr PageFile kPageFiles[] = {
    {"/", ":/control/index.html", "text/html; charset=utf-8"},
    {"/index.html", ":/control/index.html", "text/html; charset=utf-8"},
    {"/control.css", ":/control/control.css", "text/css; charset=utf-8"},
    {"/control.js", ":/control/control.js", "text/javascript; charset=utf-8"},
};

}  // namespace

ControlServer::ControlServer(DocumentSession& session, QString token, ControlServerOptions options,
                             QObject* parent)
    : QObject(parent), options_(std::move(options)), token_(std::move(token)), api_(session),
      webSockets_(QStringLiteral("Tavorin"), QWebSocketServer::NonSecureMode) {
    tcp_.setMaxPendingConnections(options_.maxConnections);
    webSockets_.setHandshakeTimeout(std::chrono::milliseconds(options_.requestTimeoutMs));
    connect(&tcp_, &QTcpServer::newConnection, this, &ControlServer::acceptConnections);
    connect(&webSockets_, &QWebSocketServer::newConnection, this, [this] {
        while (QWebSocket* socket = webSockets_.nextPendingConnection()) {
            new EventClient(socket, *this);
        }
    });
    connect(&api_, &ControlApi::projectChanged, this, [this](quint64 revision, const QJsonObject& data) {
        broadcast(ControlEvents::message(QStringLiteral("projectChanged"), revision, data));
    });
    connect(&api_, &ControlApi::outputStateChanged, this,
            [this](quint64 revision, const QJsonObject& data) {
                broadcast(ControlEvents::message(QStringLiteral("outputStateChanged"), revision, data));
            });
    connect(&api_, &ControlApi::issuesChanged, this, [this](quint64 revision, const QJsonObject& data) {
        broadcast(ControlEvents::message(QStringLiteral("issuesChanged"), revision, data));
    });
    connect(&api_, &ControlApi::statsSampled, this, [this](quint64 revision, const QJsonObject& data) {
        broadcast(ControlEvents::message(QStringLiteral("stats"), revision, data), true);
    });
}

ControlServer::~ControlServer() {
    // Clients first: they refer to the API.
    for (QObject* child : children()) {
        if (qobject_cast<EventClient*>(child) || qobject_cast<HttpConnection*>(child)) {
            delete child;
        }
    }
}

std::optional<QString> ControlServer::listen() {
    if (!tcp_.listen(options_.httpAddress, options_.httpPort)) {
        return QStringLiteral("cannot listen on %1 port %2: %3")
            .arg(options_.httpAddress.toString())
            .arg(options_.httpPort)
            .arg(tcp_.errorString());
    }
    if (options_.oscAddress) {
        osc_ = std::make_unique<OscServer>(api_);
        if (auto error = osc_->listen(*options_.oscAddress, options_.oscPort)) {
            tcp_.close();
            osc_.reset();
            return error;
        }
    }
    return std::nullopt;
}

std::optional<quint16> ControlServer::oscPort() const {
    return osc_ ? std::optional(osc_->port()) : std::nullopt;
}

QString ControlServer::pageUrl() const {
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

void ControlServer::setToken(const QString& token) {
    token_ = token;
    for (EventClient* client : eventClients()) {
        client->revoke();
    }
}

void ControlServer::acceptConnections() {
    while (QTcpSocket* socket = tcp_.nextPendingConnection()) {
        const qsizetype open = findChildren<HttpConnection*>(Qt::FindDirectChildrenOnly).size() +
                               eventClients().size();
        if (open >= options_.maxConnections) {
            socket->write(HttpResponse::error(503, QStringLiteral("too many clients are connected"))
                              .serialized(false));
            socket->disconnectFromHost();
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            continue;
        }
        new HttpConnection(socket, *this);
    }
}

void ControlServer::acceptWebSocket(QTcpSocket* socket) {
    socket->setParent(nullptr);
    webSockets_.handleConnection(socket);
}

std::optional<HttpResponse> ControlServer::checkOrigin(const HttpRequest& request) const {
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

std::optional<HttpResponse> ControlServer::checkToken(const HttpRequest& request) const {
    const QByteArray authorization = request.header("authorization");
    HttpResponse refusal;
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

std::optional<HttpResponse> ControlServer::page(const HttpRequest& request) const {
    for (const PageFile& file : kPageFiles) {
        if (request.path != QLatin1String(file.path)) {
            continue;
        }
        if (request.method != "GET" && request.method != "HEAD") {
            return HttpResponse::error(405, QStringLiteral("use GET for the control page"));
        }
        QFile resource(QString::fromLatin1(file.resource));
        resource.open(QIODevice::ReadOnly);
        HttpResponse response;
        response.contentType = file.contentType;
        response.body = resource.readAll();
        response.addHeader("Content-Security-Policy", "default-src 'self'; img-src 'self' blob:; connect-src "
                                        "'self' ws://" + request.header("host") +
                                        "; frame-ancestors 'none'");
        response.addHeader("X-Frame-Options", "DENY");
        response.addHeader("Referrer-Policy", "no-referrer");
        return response;
    }
    return std::nullopt;
}

void ControlServer::broadcast(const QJsonObject& event, bool statsOnly) {
    for (EventClient* client : eventClients()) {
        if (!statsOnly || client->wantsStats()) {
            client->post(event);
        }
    }
}

QList<EventClient*> ControlServer::eventClients() const {
    return findChildren<EventClient*>(Qt::FindDirectChildrenOnly);
}

}  // namespace tavorin

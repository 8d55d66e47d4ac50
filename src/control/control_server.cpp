/*
 * Runs the control server. It serves the built-in control page, upgrades event-stream sockets
 * through QWebSocketServer, starts OSC when asked, and turns each ControlApi signal into an event
 * message broadcast to the connected event clients. The clients are kept in no list of their own;
 * they are found as this server's direct EventClient children whenever they are counted, notified,
 * revoked or deleted.
 */
#include "control/control_server.h"

#include "control/control_events.h"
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

// The files served without a token, each read from a Qt resource; "/" and "/index.html" give the
// same page.
constexpr PageFile kPageFiles[] = {
    {"/", ":/control/index.html", "text/html; charset=utf-8"},
    {"/index.html", ":/control/index.html", "text/html; charset=utf-8"},
    {"/control.css", ":/control/control.css", "text/css; charset=utf-8"},
    {"/control.js", ":/control/control.js", "text/javascript; charset=utf-8"},
};

}  // namespace

// Builds the ControlApi over the session and hands it to the private constructor, which owns it.
ControlServer::ControlServer(DocumentSession& session, QString token, ControlServerOptions options,
                             QObject* parent)
    : ControlServer(std::make_unique<ControlApi>(session), std::move(token), std::move(options),
                    parent) {}

// The base gets a reference to *api while `api` still holds it; api_ takes it over right after,
// before the body runs.
ControlServer::ControlServer(std::unique_ptr<ControlApi> api, QString token,
                             ControlServerOptions options, QObject* parent)
    : HttpApiServer(*api, std::move(token), std::move(options), parent), api_(std::move(api)),
      webSockets_(QStringLiteral("Tavorin"), QWebSocketServer::NonSecureMode) {
    // A WebSocket handshake gets the same time limit as an HTTP request.
    webSockets_.setHandshakeTimeout(std::chrono::milliseconds(this->options().requestTimeoutMs));
    connect(&webSockets_, &QWebSocketServer::newConnection, this, [this] {
        // Drains every pending connection. The EventClient pointer is not kept here, and the
        // client is reached later only through eventClients().
        while (QWebSocket* socket = webSockets_.nextPendingConnection()) {
            new EventClient(socket, *this);
        }
    });
    connect(api_.get(), &ControlApi::projectChanged, this,
            [this](quint64 revision, const QJsonObject& data) {
                broadcast(ControlEvents::message(QStringLiteral("projectChanged"), revision, data));
            });
    connect(api_.get(), &ControlApi::outputStateChanged, this,
            [this](quint64 revision, const QJsonObject& data) {
                broadcast(ControlEvents::message(QStringLiteral("outputStateChanged"), revision, data));
            });
    connect(api_.get(), &ControlApi::issuesChanged, this,
            [this](quint64 revision, const QJsonObject& data) {
                broadcast(ControlEvents::message(QStringLiteral("issuesChanged"), revision, data));
            });
    connect(api_.get(), &ControlApi::statsSampled, this,
            [this](quint64 revision, const QJsonObject& data) {
                // Stats samples go only to the clients that asked for them.
                broadcast(ControlEvents::message(QStringLiteral("stats"), revision, data), true);
            });
}

ControlServer::~ControlServer() {
    // Clients first: they refer to the API.
    for (EventClient* client : eventClients()) {
        delete client;
    }
    closeHttpConnections();
    osc_.reset();
}

std::optional<QString> ControlServer::listen() {
    if (auto error = listenHttp()) {
        return error;
    }
    // OSC starts only when an address is set. If it cannot bind, the HTTP port is closed again and
    // the error is returned, so a failed listen leaves neither running.
    if (options().oscAddress) {
        osc_ = std::make_unique<OscServer>(*api_);
        if (auto error = osc_->listen(*options().oscAddress, options().oscPort)) {
            tcp().close();
            osc_.reset();
            return error;
        }
    }
    return std::nullopt;
}

std::optional<quint16> ControlServer::oscPort() const {
    return osc_ ? std::optional(osc_->port()) : std::nullopt;
}

void ControlServer::setToken(const QString& token) {
    setHttpToken(token);
    for (EventClient* client : eventClients()) {
        client->revoke();
    }
}

void ControlServer::acceptWebSocket(QTcpSocket* socket) {
    // Detaching the socket from its parent keeps that parent's deletion from deleting it once
    // QWebSocketServer has it.
    socket->setParent(nullptr);
    webSockets_.handleConnection(socket);
}

std::optional<HttpResponse> ControlServer::page(const HttpRequest& request) const {
    for (const PageFile& file : kPageFiles) {
        if (request.path != QLatin1String(file.path)) {
            continue;
        }
        // The method is checked only once the path matches, and HEAD is accepted along with GET.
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

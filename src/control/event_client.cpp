/*
 * Serves one WebSocket client of the control server. The constructor greets with a fresh nonce and
 * starts a deadline, and each text message goes through receive, which passes the first one to
 * identify and later ones to answer or subscribe. Once identified, the client gets a snapshot and
 * heartbeats. Events from post are folded per name in pending_, with pendingOrder_ keeping
 * first-arrival order, and flush lets them out one at a time no faster than the configured rate.
 * Every outgoing message passes through sendNow, and closeWith stops timers and drops queued
 * events before closing the socket.
 */
#include "control/event_client.h"

#include "control/control_events.h"
#include "control/control_server.h"
#include "control/control_token_store.h"

#include <QDateTime>
#include <QJsonDocument>

namespace tavorin {
namespace {

const QString kType = QStringLiteral("type");

QString typeOf(const QJsonObject& message) {
    return message.value(kType).toString();
}

}  // namespace

// The client is a child of the server, so it goes when the server goes; each client gets its own
// rate limiter and its own nonce, so an auth hash made for one connection fails on another.
EventClient::EventClient(QWebSocket* socket, ControlServer& server)
    : QObject(&server), socket_(socket), server_(server),
      limiter_(server.options().maxRequestsPerSecond), nonce_(ControlTokenStore::randomHex128()) {
    // The socket becomes a child of this object, so deleting the client also deletes the socket.
    socket->setParent(this);
    // 1 << 20 is 1048576 bytes; larger incoming messages are not delivered to receive.
    socket->setMaxAllowedIncomingMessageSize(1 << 20);
    connect(socket, &QWebSocket::textMessageReceived, this, &EventClient::receive);
    connect(socket, &QWebSocket::binaryMessageReceived, this,
            [this] { sendError(QStringLiteral("messages must be JSON text")); });
    // A client that disconnects is deleted once control returns to the event loop.
    connect(socket, &QWebSocket::disconnected, this, &QObject::deleteLater);
    flushTimer_.setSingleShot(true);
    connect(&flushTimer_, &QTimer::timeout, this, &EventClient::flush);
    heartbeat_.setInterval(server.options().heartbeatIntervalMs);
    connect(&heartbeat_, &QTimer::timeout, this, [this] {
        sendNow({{kType, QStringLiteral("heartbeat")},
                 {QStringLiteral("revision"), qint64(server_.api().revision())},
                 {QStringLiteral("time"), QDateTime::currentMSecsSinceEpoch()}});
    });
    // The deadline for identifying is one-shot; identify stops it, and if it fires first the
    // stream is closed with 4009.
    identifyTimer_.setSingleShot(true);
    identifyTimer_.setInterval(server.options().identifyTimeoutMs);
    connect(&identifyTimer_, &QTimer::timeout, this,
            [this] { closeWith(kCloseBadToken, QStringLiteral("no identify in time")); });
    identifyTimer_.start();
    // The event spacing in flush is measured from here, so the first event after identifying is
    // normally not delayed.
    sinceEvent_.start();
    sendNow({{kType, QStringLiteral("hello")}, {QStringLiteral("protocol"), 1},
             {QStringLiteral("nonce"), nonce_}});
}

// Before identifying, anything that is not a JSON object closes the stream; afterwards the same
// mistake only gets an error message.
void EventClient::receive(const QString& text) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (!document.isObject()) {
        if (!identified_) {
            closeWith(kCloseBadToken, QStringLiteral("expected identify"));
            return;
        }
        sendError(QStringLiteral("messages must be JSON objects with a \"type\""));
        return;
    }
    const QJsonObject message = document.object();
    const QString type = typeOf(message);
    // Whatever the first object is, identify checks its type itself, so a request sent before
    // identifying closes the stream.
    if (!identified_) {
        identify(message);
    } else if (type == QLatin1String("request")) {
        answer(message);
    } else if (type == QLatin1String("subscribe") || type == QLatin1String("unsubscribe")) {
        subscribe(message, type == QLatin1String("subscribe"));
    } else if (type == QLatin1String("identify")) {
        sendError(QStringLiteral("already identified"));
    } else {
        sendError(QStringLiteral("unknown message type \"%1\"; expected request, subscribe or "
                                 "unsubscribe")
                      .arg(type));
    }
}

// A "token" field is compared directly; without one, the "auth" field must be the hash of the
// token and this client's nonce. If the token field is present but wrong, the auth field is never
// tried.
void EventClient::identify(const QJsonObject& message) {
    const QString& token = server_.token();
    const bool matches =
        typeOf(message) == QLatin1String("identify") &&
        (message.contains(QStringLiteral("token"))
             ? ControlTokenStore::matches(token, message.value(QStringLiteral("token")).toString())
             : ControlTokenStore::matchesHash(token, nonce_,
                                              message.value(QStringLiteral("auth")).toString()));
    if (!matches) {
        closeWith(kCloseBadToken, QStringLiteral("wrong or missing token"));
        return;
    }
    identified_ = true;
    identifyTimer_.stop();
    // Names in the identify message's "subscribe" array become the first subscriptions; entries
    // that are not strings become empty names.
    const QJsonArray events = message.value(QStringLiteral("subscribe")).toArray();
    for (const QJsonValue& event : events) {
        subscriptions_ << event.toString();
    }
    // The snapshot goes before the heartbeat starts, so it is always the first message after
    // identifying.
    sendNow({{kType, QStringLiteral("snapshot")},
             {QStringLiteral("revision"), qint64(server_.api().revision())},
             {QStringLiteral("project"), server_.api().project()},
             {QStringLiteral("status"), server_.api().status()},
             {QStringLiteral("issues"), server_.api().issues().value(QStringLiteral("issues"))}});
    heartbeat_.start();
}

void EventClient::answer(const QJsonObject& message) {
    const QJsonValue id = message.value(QStringLiteral("id"));
    // The reply repeats the client's "id" so that it can match answers to requests. A body that is
    // not a JSON array is sent as an object, so an empty or non-JSON body arrives as {}.
    const auto reply = [this, id](const HttpResponse& response) {
        const QJsonDocument body = QJsonDocument::fromJson(response.body);
        sendNow({{kType, QStringLiteral("response")},
                 {QStringLiteral("id"), id},
                 {QStringLiteral("status"), response.status},
                 {QStringLiteral("body"), body.isArray() ? QJsonValue(body.array())
                                                         : QJsonValue(body.object())}});
    };
    // A refused request is answered like any other, with status 429 and the same id, and the
    // stream stays open.
    if (!limiter_.allow()) {
        reply(HttpResponse::error(429, QStringLiteral("more than %1 requests a second from this "
                                                      "client")
                                           .arg(server_.options().maxRequestsPerSecond)));
        return;
    }
    // The target is split at the first '?'. For example "/api/a b?x=1" gives the path "/api/a%20b"
    // and the query "x=1". The path is percent-encoded here to match what the HTTP side passes on.
    const QString target = message.value(QStringLiteral("path")).toString();
    const qsizetype question = target.indexOf(u'?');
    const QJsonValue body = message.value(QStringLiteral("body"));
    ControlApi::Request request;
    request.method = message.value(QStringLiteral("method")).toString().toUpper().toLatin1();
    request.path = QUrl(question < 0 ? target : target.left(question)).toEncoded(QUrl::FullyEncoded);
    request.query = question < 0 ? QByteArray() : target.mid(question + 1).toUtf8();
    // A missing or null body becomes empty. A body that is neither array nor object is sent as an
    // empty object.
    request.body = body.isUndefined() || body.isNull()
                       ? QByteArray()
                       : (body.isArray() ? QJsonDocument(body.toArray()) : QJsonDocument(body.toObject()))
                             .toJson(QJsonDocument::Compact);
    request.overWebSocket = true;
    server_.api().handle(request, this, reply);
}

// Each name is removed before it is added again, so a subscription list never holds a name twice,
// and unsubscribing from a name not held does nothing.
void EventClient::subscribe(const QJsonObject& message, bool on) {
    for (const QJsonValue& event : message.value(QStringLiteral("events")).toArray()) {
        subscriptions_.removeAll(event.toString());
        if (on) {
            subscriptions_ << event.toString();
        }
    }
}

void EventClient::post(const QJsonObject& event) {
    if (!identified_) {
        return;
    }
    const QString name = event.value(QStringLiteral("event")).toString();
    // An event whose name is already queued is merged into the queued one and keeps that one's
    // place in the order; a new name goes to the back.
    if (auto older = pending_.find(name); older != pending_.end()) {
        *older = ControlEvents::coalesced(*older, event);
    } else {
        pending_.insert(name, event);
        pendingOrder_.append(name);
    }
    flush();
}

void EventClient::flush() {
    if (pendingOrder_.isEmpty() || !socket_) {
        return;
    }
    // The minimum gap in milliseconds between events, rounded up. For example, 3 events a second
    // gives (1000 + 2) / 3 = 334 ms.
    const qint64 spacingMs = (1000 + server_.options().maxEventsPerSecond - 1) /
                             server_.options().maxEventsPerSecond;
    const qint64 waitMs = spacingMs - sinceEvent_.elapsed();
    // If the last event went out 100 ms ago with a 334 ms gap, the timer is set for 234 ms. A
    // running timer is left alone, so repeated posts do not push the send back.
    if (waitMs > 0) {
        if (!flushTimer_.isActive()) {
            flushTimer_.start(int(waitMs));
        }
        return;
    }
    sinceEvent_.restart();
    // Only the oldest pending name is sent per call; the rest wait one full gap each.
    sendNow(pending_.take(pendingOrder_.takeFirst()));
    if (!pendingOrder_.isEmpty()) {
        flushTimer_.start(int(spacingMs));
    }
}

void EventClient::sendNow(const QJsonObject& message) {
    // Messages to a socket that is gone or not connected are dropped silently.
    if (!socket_ || socket_->state() != QAbstractSocket::ConnectedState) {
        return;
    }
    socket_->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    // The check comes after queuing, so the message that crosses the limit is still queued before
    // the close.
    if (socket_->bytesToWrite() > server_.options().maxUnsentEventBytes) {
        closeWith(kCloseTooSlow, QStringLiteral("too many events unread"));
    }
}

void EventClient::sendError(const QString& message) {
    sendNow({{kType, QStringLiteral("error")}, {QStringLiteral("error"), message}});
}

void EventClient::revoke() {
    closeWith(kCloseBadToken, QStringLiteral("the token was renewed"));
}

// A client that does not read cannot take the closing handshake either: it is cut off soon.
void EventClient::closeWith(int code, const QString& reason) {
    if (!socket_) {
        return;
    }
    // Clearing identified_ makes post ignore further events while the close is under way.
    identified_ = false;
    heartbeat_.stop();
    flushTimer_.stop();
    pending_.clear();
    pendingOrder_.clear();
    socket_->close(QWebSocketProtocol::CloseCode(code), reason);
    // Whether or not the closing handshake finishes, one second later the socket is aborted and
    // the client deleted.
    QTimer::singleShot(1000, this, [this] {
        if (socket_) {
            socket_->abort();
        }
        deleteLater();
    });
}

}  // namespace tavorin

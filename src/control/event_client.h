#pragma once

#include "control/rate_limiter.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWebSocket>

namespace tavorin {

class ControlServer;

// One client of the event stream. Greets with a nonce, waits for the client to identify (the
// token, or the hex SHA-256 of token and nonce), then sends a snapshot and from then on the
// events, answers requests and sends a heartbeat. Events of a burst are folded per name, the
// newest winning, so that a client gets at most its share of events a second; a client that
// lets too many bytes pile up unread is closed with 4013. Deletes itself when closed.
class EventClient : public QObject {
    Q_OBJECT

public:
    static constexpr int kCloseBadToken = 4009;
    static constexpr int kCloseTooSlow = 4013;

    EventClient(QWebSocket* socket, ControlServer& server);

    // Queues an event for this client, folded with any of the same name not yet sent.
    void post(const QJsonObject& event);
    // Closes the stream with 4009 (the token was renewed).
    void revoke();
    bool isIdentified() const { return identified_; }
    bool wantsStats() const { return subscriptions_.contains(QStringLiteral("stats")); }

private:
    void receive(const QString& text);
    void identify(const QJsonObject& message);
    void answer(const QJsonObject& message);
    void subscribe(const QJsonObject& message, bool on);
    void sendNow(const QJsonObject& message);
    void flush();
    void sendError(const QString& message);
    void closeWith(int code, const QString& reason);

    QPointer<QWebSocket> socket_;
    ControlServer& server_;
    RateLimiter limiter_;
    QString nonce_;
    bool identified_ = false;
    QStringList subscriptions_;
    QHash<QString, QJsonObject> pending_;
    QStringList pendingOrder_;
    QElapsedTimer sinceEvent_;
    QTimer flushTimer_;
    QTimer heartbeat_;
    QTimer identifyTimer_;
};

}  // namespace tavorin

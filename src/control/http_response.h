#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QList>
#include <QPair>
#include <QString>

namespace tavorin {

// One answer of the control server, for HTTP or for a request over the WebSocket.
struct HttpResponse {
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    void addHeader(const QByteArray& name, const QByteArray& value) { headers.append({name, value}); }

    static HttpResponse json(int status, const QJsonDocument& document);
    // {"error": message}
    static HttpResponse error(int status, const QString& message);

    // The bytes on the wire; `keepAlive` false adds "Connection: close".
    QByteArray serialized(bool keepAlive, bool headOnly = false) const;
    static QByteArray reasonPhrase(int status);
};

}  // namespace tavorin

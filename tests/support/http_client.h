/*
 * Talks to a local test server over plain HTTP/1.1 without any HTTP library. takeAnswer cuts whole
 * answers off the front of a byte buffer. BasicHttpClient writes raw requests and keeps the
 * leftover bytes in buffer_, so a second answer that arrived early waits for the next call to
 * next(). request() is send() followed by next(). Every wait turns the event loop through
 * waitUntil.
 */
#pragma once

// A plain HTTP/1.1 client for the tests of our servers: raw requests over a QTcpSocket to
// 127.0.0.1, answers read whole. The server runs on the test's own thread, so every wait turns
// the event loop.

#include "support/event_wait.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QTcpSocket>

#include <optional>

namespace tavorin::testing {

struct HttpAnswer {
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // Matches header names case-insensitively and returns the first match, or an empty array when
    // there is none.
    QByteArray header(const QByteArray& name) const {
        for (const auto& [key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0) {
                return value;
            }
        }
        return {};
    }
    // Gives an empty object when the body is not a JSON object, so error() is then empty.
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    QString error() const { return json().value(QStringLiteral("error")).toString(); }
};

// Reads one answer off the front of `buffer`; nothing until it is whole.
inline std::optional<HttpAnswer> takeAnswer(QByteArray& buffer) {
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        return std::nullopt;
    }
    HttpAnswer answer;
    // Splitting on '\n' leaves a '\r' at the end of each line, which trimmed() removes. The status
    // is the second word of the first line, so "HTTP/1.1 200 OK" gives 200, and 0 when that word
    // is missing.
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    answer.status = lines.first().split(' ').value(1).toInt();
    qsizetype length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        const QByteArray name = lines[i].left(colon).trimmed();
        const QByteArray value = lines[i].mid(colon + 1).trimmed();
        answer.headers.append({name, value});
        if (name.compare("content-length", Qt::CaseInsensitive) == 0) {
            // Without a Content-Length header the length stays 0 and the body is empty.
            length = value.toLongLong();
        }
    }
    // Waits for the whole body. For example, headers ending at 40 with length 10 need 40 + 4 + 10
    // = 54 bytes.
    if (buffer.size() < end + 4 + length) {
        return std::nullopt;
    }
    answer.body = buffer.mid(end + 4, length);
    // Removes only this answer, so any bytes after it stay for the next call.
    buffer.remove(0, end + 4 + length);
    return answer;
}

// One kept-alive HTTP connection written by hand, to 127.0.0.1; requests carry `token` as
// their bearer token unless told not to.
class BasicHttpClient {
public:
    BasicHttpClient(quint16 port, QByteArray token) : token_(std::move(token)) {
        socket_.connectToHost(QHostAddress::LocalHost, port);
        // The result of the wait is not checked, so a failed connection only shows up later as
        // requests with no answer.
        waitUntil([&] { return socket_.state() == QAbstractSocket::ConnectedState; }, 5000);
    }

    void send(const QByteArray& bytes) { socket_.write(bytes); socket_.flush(); }

    // Gives nullopt if no whole answer arrives before the timeout.
    std::optional<HttpAnswer> next(int timeoutMs = 10000) {
        std::optional<HttpAnswer> answer;
        waitUntil(
            [&] {
                buffer_ += socket_.readAll();
                answer = takeAnswer(buffer_);
                return answer.has_value();
            },
            timeoutMs);
        return answer;
    }

    HttpAnswer request(const QByteArray& method, const QByteArray& path,
                       const QByteArray& body = {}, QList<QByteArray> headers = {},
                       bool withToken = true) {
        QByteArray bytes = method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        if (withToken) {
            // The token header goes first, ahead of any headers the caller passed.
            headers.prepend("Authorization: Bearer " + token_);
        }
        for (const QByteArray& header : headers) {
            bytes += header + "\r\n";
        }
        // Content-Type and Content-Length are added only when there is a body.
        if (!body.isEmpty()) {
            bytes += "Content-Type: application/json\r\nContent-Length: " +
                     QByteArray::number(body.size()) + "\r\n";
        }
        send(bytes + "\r\n" + body);
        // A timeout gives a default answer with status 0.
        return next().value_or(HttpAnswer{});
    }

    // Keeps reading while it waits, so bytes sent just before the close stay in the buffer.
    // Returns whether the socket closed in time.
    bool isClosed(int timeoutMs = 5000) {
        return waitUntil(
            [&] {
                buffer_ += socket_.readAll();
                return socket_.state() == QAbstractSocket::UnconnectedState;
            },
            timeoutMs);
    }

    QTcpSocket& socket() { return socket_; }

private:
    QByteArray token_;
    QTcpSocket socket_;
    QByteArray buffer_;
};

}  // namespace tavorin::testing

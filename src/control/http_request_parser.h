#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace tavorin {

// One HTTP/1.x request as it arrived. Header names are lower case; values are trimmed.
struct HttpRequest {
    QByteArray method;
    QByteArray target;  // as sent: path and query
    QString path;       // percent-decoded path
    QByteArray query;   // after '?', undecoded
    int minorVersion = 1;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The first header of that (lower-case) name; empty when absent.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    // HTTP/1.1 keeps the connection unless "Connection: close"; HTTP/1.0 only with "keep-alive".
    bool keepsAlive() const;
    bool isWebSocketUpgrade() const;
};

// Reads requests from the bytes a client sent, one at a time, without trusting any of them:
// the request line and headers together are at most kMaxHeaderBytes, a body at most
// kMaxBodyBytes (refused with 413 from its Content-Length, before it is read). Bodies need a
// Content-Length; chunked bodies are refused.
class HttpRequestParser {
public:
    static constexpr qsizetype kMaxHeaderBytes = 16 * 1024;
    static constexpr qsizetype kMaxHeaderCount = 100;
    static constexpr qsizetype kMaxBodyBytes = 1024 * 1024;

    struct Failure {
        int status = 400;  // the HTTP status to answer with
        QString message;   // what was wrong, for the client
    };

    struct Outcome {
        enum class Kind { needMore, request, failure } kind = Kind::needMore;
        HttpRequest request;  // for `request`
        qsizetype consumed = 0;  // bytes of the input the request took, for `request`
        Failure failure;      // for `failure`
    };

    // Looks at the start of `input` (everything received and not yet consumed): a whole
    // request, a need for more bytes, or a failure after which the connection is to be closed.
    static Outcome parse(const QByteArray& input);

private:
    static std::optional<Failure> parseHead(const QByteArray& head, HttpRequest& request);
};

}  // namespace tavorin

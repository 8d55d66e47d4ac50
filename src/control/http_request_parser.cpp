/*
 * Parses one HTTP/1.x request from the front of a byte buffer without changing the buffer. parse
 * finds the end of the head, checks its size, lets parseHead read the request line and headers
 * into an HttpRequest, then applies the body rules. The result is a failure with a status, a
 * complete request with the bytes it used, or the default outcome while bytes are still missing.
 * The HttpRequest helpers look up the lower-cased header names that parseHead stores.
 */
#include "control/http_request_parser.h"

#include <QUrl>

namespace tavorin {
namespace {

// The characters allowed in a method or a header name: letters, digits and the listed symbols.
// Spaces and colons are not allowed.
bool isTokenChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool isToken(QByteArrayView text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

bool hasControlChars(QByteArrayView text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes below 0x20 other than tab, and 0x7f, count; bytes of 0x80 and above do not.
        return (u < 0x20 && c != '\t') || u == 0x7f;
    });
}

HttpRequestParser::Outcome failed(int status, const QString& message) {
    HttpRequestParser::Outcome outcome;
    outcome.kind = HttpRequestParser::Outcome::Kind::failure;
    outcome.failure = {status, message};
    return outcome;
}

// The header value is read as a comma-separated list; "keep-alive, Upgrade" contains "upgrade".
bool containsToken(const QByteArray& list, QByteArrayView token) {
    for (const QByteArray& part : list.split(',')) {
        if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

QByteArray HttpRequest::header(const QByteArray& name) const {
    // Names are stored lower-case, so callers must ask in lower case. With duplicate headers the
    // first one wins, and a missing header gives an empty value.
    for (const auto& [key, value] : headers) {
        if (key == name) {
            return value;
        }
    }
    return {};
}

bool HttpRequest::hasHeader(const QByteArray& name) const {
    return std::any_of(headers.cbegin(), headers.cend(),
                       [&](const auto& entry) { return entry.first == name; });
}

bool HttpRequest::keepsAlive() const {
    const QByteArray connection = header("connection");
    // HTTP/1.1 keeps the connection unless "close" is listed; HTTP/1.0 keeps it only when
    // "keep-alive" is listed.
    return minorVersion >= 1 ? !containsToken(connection, "close")
                             : containsToken(connection, "keep-alive");
}

bool HttpRequest::isWebSocketUpgrade() const {
    return method == "GET" && containsToken(header("upgrade"), "websocket") &&
           containsToken(header("connection"), "upgrade");
}

HttpRequestParser::Outcome HttpRequestParser::parse(const QByteArray& input) {
    // Tolerate empty lines before a request line, as RFC 9112 allows.
    qsizetype start = 0;
    while (start + 1 < input.size() && input[start] == '\r' && input[start + 1] == '\n') {
        start += 2;
    }
    // The head ends at the first blank line. Searching from start makes a head after skipped empty
    // lines count from its own first byte.
    const qsizetype headEnd = input.indexOf("\r\n\r\n", start);
    if (headEnd < 0) {
        // Without an end of the head, a buffer already over the limit fails now instead of waiting
        // for more bytes.
        if (input.size() - start > kMaxHeaderBytes) {
            return failed(431, QStringLiteral("request line and headers exceed %1 bytes")
                                   .arg(kMaxHeaderBytes));
        }
        return {};
    }
    if (headEnd - start > kMaxHeaderBytes) {
        return failed(
            431, QStringLiteral("request line and headers exceed %1 bytes").arg(kMaxHeaderBytes));
    }
    Outcome outcome;
    outcome.kind = Outcome::Kind::request;
    HttpRequest& request = outcome.request;
    if (auto failure = parseHead(input.mid(start, headEnd - start), request)) {
        return failed(failure->status, failure->message);
    }
    // Any Transfer-Encoding header is refused, whatever its value.
    if (request.hasHeader("transfer-encoding")) {
        return failed(411, QStringLiteral("chunked request bodies are not accepted; send the body "
                                          "with a Content-Length"));
    }
    qsizetype bodyLength = 0;
    if (request.hasHeader("content-length")) {
        const QByteArray text = request.header("content-length");
        // Only plain digits pass, so "+5", "0x10" or "5 5" give 400; a number too large for qint64
        // makes toLongLong fail, which also gives 400.
        bool ok = !text.isEmpty() &&
                  std::all_of(text.cbegin(), text.cend(), [](char c) { return c >= '0' && c <= '9'; });
        const qint64 length = ok ? text.toLongLong(&ok) : -1;
        if (!ok || length < 0) {
            return failed(400, QStringLiteral("Content-Length is not a number of bytes"));
        }
        if (length > kMaxBodyBytes) {
            return failed(413, QStringLiteral("request body of %1 bytes is over the limit of %2 "
                                              "bytes (1 MiB)")
                                   .arg(length)
                                   .arg(kMaxBodyBytes));
        }
        bodyLength = qsizetype(length);
    }
    const qsizetype bodyStart = headEnd + 4;
    // Returning the default outcome here asks for more bytes. The head is parsed again on the next
    // call.
    if (input.size() - bodyStart < bodyLength) {
        return {};
    }
    request.body = input.mid(bodyStart, bodyLength);
    // consumed counts from the start of input, so any skipped empty lines are removed along with
    // the request.
    outcome.consumed = bodyStart + bodyLength;
    return outcome;
}

std::optional<HttpRequestParser::Failure> HttpRequestParser::parseHead(const QByteArray& head,
                                                                       HttpRequest& request) {
    // The last line of head has no CR, because the closing CR LF CR LF was cut off. That is why
    // the CR checks below spare the last line.
    const QList<QByteArray> lines = head.split('\n');
    if (lines.size() - 1 > kMaxHeaderCount) {
        return Failure{431, QStringLiteral("more than %1 header lines").arg(kMaxHeaderCount)};
    }
    QByteArray requestLine = lines.first();
    if (!requestLine.endsWith('\r') && lines.size() > 1) {
        return Failure{400, QStringLiteral("lines must end with CR LF")};
    }
    requestLine.chop(requestLine.endsWith('\r') ? 1 : 0);
    // Exactly three parts separated by single spaces; a double space yields an empty part and
    // fails.
    const QList<QByteArray> parts = requestLine.split(' ');
    if (parts.size() != 3 || !isToken(parts[0]) || parts[1].isEmpty() ||
        hasControlChars(parts[1])) {
        return Failure{400, QStringLiteral("malformed request line")};
    }
    // The version is compared exactly, so "http/1.1" gives 505.
    if (parts[2] != "HTTP/1.1" && parts[2] != "HTTP/1.0") {
        return Failure{505, QStringLiteral("only HTTP/1.0 and HTTP/1.1 are served")};
    }
    request.method = parts[0];
    request.target = parts[1];
    request.minorVersion = parts[2] == "HTTP/1.1" ? 1 : 0;
    if (!request.target.startsWith('/')) {
        return Failure{400, QStringLiteral("request target must be a path starting with /")};
    }
    const qsizetype question = request.target.indexOf('?');
    const QByteArray rawPath = question < 0 ? request.target : request.target.left(question);
    request.query = question < 0 ? QByteArray() : request.target.mid(question + 1);
    // Only the path is percent-decoded, so "/api/a%20b" becomes "/api/a b"; the query is kept as
    // sent.
    request.path = QUrl::fromPercentEncoding(rawPath);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (!line.endsWith('\r') && i + 1 < lines.size()) {
            return Failure{400, QStringLiteral("lines must end with CR LF")};
        }
        line.chop(line.endsWith('\r') ? 1 : 0);
        const qsizetype colon = line.indexOf(':');
        // A colon at position 0 or a space before the colon fails, since a space is not a token
        // character.
        if (colon <= 0 || !isToken(QByteArrayView(line).first(colon))) {
            return Failure{400, QStringLiteral("malformed header line %1").arg(i + 1)};
        }
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (hasControlChars(value)) {
            return Failure{400, QStringLiteral("control character in header %1")
                                    .arg(QString::fromLatin1(line.left(colon)))};
        }
        // Values are trimmed of surrounding whitespace and names are lower-cased. Repeated headers
        // are all kept, in order.
        request.headers.append({line.left(colon).toLower(), value});
    }
    // Only HTTP/1.1 requires Host; an HTTP/1.0 request without it passes.
    if (request.minorVersion == 1 && !request.hasHeader("host")) {
        return Failure{400, QStringLiteral("HTTP/1.1 request without a Host header")};
    }
    return std::nullopt;
}

}  // namespace tavorin

/*
 * Builds the control server's answers and writes them as HTTP/1.1 bytes. json and error fill the
 * body compactly, and serialized writes the status line, the fixed headers, any added headers and
 * then the body, in that order.
 */
#include "control/http_response.h"

#include <QJsonObject>

namespace tavorin {

HttpResponse HttpResponse::json(int status, const QJsonDocument& document) {
    HttpResponse response;
    response.status = status;
    response.body = document.toJson(QJsonDocument::Compact);
    return response;
}

HttpResponse HttpResponse::error(int status, const QString& message) {
    return json(status, QJsonDocument(QJsonObject{{QStringLiteral("error"), message}}));
}

// Content-Length is always the body's size, even when headOnly leaves the body out, so a HEAD
// answer states the length a GET would get.
QByteArray HttpResponse::serialized(bool keepAlive, bool headOnly) const {
    QByteArray bytes;
    bytes.reserve(body.size() + 256);
    bytes += "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    bytes += "Content-Type: " + contentType + "\r\n";
    bytes += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    bytes += "Cache-Control: no-store\r\n";
    bytes += "X-Content-Type-Options: nosniff\r\n";
    for (const auto& [name, value] : headers) {
        bytes += name + ": " + value + "\r\n";
    }
    if (!keepAlive) {
        bytes += "Connection: close\r\n";
    }
    bytes += "\r\n";
    if (!headOnly) {
        bytes += body;
    }
    return bytes;
}

// Codes not listed still get a reason phrase, the word "Status", so the status line stays well
// formed.
QByteArray HttpResponse::reasonPhrase(int status) {
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 413: return "Content Too Large";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Status";
    }
}

}  // namespace tavorin

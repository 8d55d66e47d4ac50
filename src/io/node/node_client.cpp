/*
 * Sends GET, PUT and DELETE requests to display nodes through one QNetworkAccessManager and turns
 * each finished reply into a NodeReply for the caller's handler. request builds the URL, the
 * transfer timeout, the redirect policy and the bearer header. watch attaches the size limit, the
 * reply's deletion and the handler. The handler runs in the receiver's context, so it is dropped
 * once the receiver is destroyed. NodeReply tells an HTTP answer from a transport failure by
 * whether a status code arrived.
 */
#include "io/node/node_client.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QUrl>

namespace tavorin {
namespace {

// Answers larger than 1 MiB are aborted while they download, and no more than this is ever read.
constexpr qint64 kMaxAnswerBytes = 1024 * 1024;

}  // namespace

// The node's own "error" text wins even over a 2xx status; with status 0 the transport failure is
// given, otherwise a line such as "HTTP 404".
QString NodeReply::problem() const {
    if (const QString error = body.value(QStringLiteral("error")).toString(); !error.isEmpty()) {
        return error;
    }
    if (!answered()) {
        return failure;
    }
    return QStringLiteral("HTTP %1").arg(httpStatus);
}

// Nodes are on the local network: no proxy stands between.
NodeClient::NodeClient(std::optional<QString> token, QObject* parent)
    : QObject(parent), manager_(this), token_(std::move(token)) {
    manager_.setProxy(QNetworkProxy::NoProxy);
}

// Requests under way are dropped without their handlers.
NodeClient::~NodeClient() {
    // Replies are children of manager_, so this finds each one not yet deleted; disconnecting
    // before abort keeps the finished signal that abort emits from reaching any handler.
    for (QNetworkReply* reply : manager_.findChildren<QNetworkReply*>()) {
        reply->disconnect();
        reply->abort();
    }
}

void NodeClient::get(const NodeAddress& node, const QString& pathAndQuery, QObject* receiver,
                     Handler handler) {
    watch(manager_.get(request(node, pathAndQuery)), receiver, std::move(handler));
}

void NodeClient::put(const NodeAddress& node, const QString& path, const QJsonObject& body,
                     QObject* receiver, Handler handler) {
    // The body is sent as compact JSON with a JSON content type.
    QNetworkRequest put = request(node, path);
    put.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    watch(manager_.put(put, QJsonDocument(body).toJson(QJsonDocument::Compact)), receiver,
          std::move(handler));
}

void NodeClient::remove(const NodeAddress& node, const QString& path, QObject* receiver,
                        Handler handler) {
    watch(manager_.deleteResource(request(node, path)), receiver, std::move(handler));
}

QNetworkRequest NodeClient::request(const NodeAddress& node, const QString& pathAndQuery) const {
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(node.host);
    url.setPort(node.port);
    // The split happens at the first '?': "/api/v1/node/status?roundTripMs=4" becomes path
    // "/api/v1/node/status" and query "roundTripMs=4".
    const qsizetype question = pathAndQuery.indexOf(u'?');
    url.setPath(question < 0 ? pathAndQuery : pathAndQuery.left(question));
    if (question >= 0) {
        url.setQuery(pathAndQuery.mid(question + 1));
    }
    QNetworkRequest request(url);
    // A request that transfers nothing for kTimeoutMs, which is 1.5 s, is aborted by Qt and
    // finishes with an error.
    request.setTransferTimeout(kTimeoutMs);
    // Redirects are not followed, so a 3xx reaches the handler as an answered but unsuccessful
    // reply.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    if (token_) {
        request.setRawHeader("Authorization", "Bearer " + token_->toUtf8());
    }
    return request;
}

void NodeClient::watch(QNetworkReply* reply, QObject* receiver, Handler handler) {
    // The send time is taken before any answer; NodeLink derives the round trip and the clock
    // offset from it and the receive time.
    const qint64 sentAtMs = QDateTime::currentMSecsSinceEpoch();
    // This check lives in the reply's context, so it goes away with the reply.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kMaxAnswerBytes) {
            reply->abort();
        }
    });
    // deleteLater only queues the deletion, so the handler connected next can still read the reply
    // during the same finished emission.
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    connect(
        reply, &QNetworkReply::finished, receiver, [reply, sentAtMs, handler = std::move(handler)] {
            NodeReply answer;
            answer.sentAtMs = sentAtMs;
            answer.receivedAtMs = QDateTime::currentMSecsSinceEpoch();
            // Without an HTTP answer the attribute is invalid and toInt gives 0, which answered()
            // treats as silence.
            answer.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (answer.answered()) {
                // A body that is not a JSON object parses to an empty object, so callers see
                // missing fields rather than a parse error.
                answer.body = QJsonDocument::fromJson(reply->read(kMaxAnswerBytes)).object();
            } else {
                // The transfer timeout aborts the request.
                const bool timedOut = reply->error() == QNetworkReply::OperationCanceledError ||
                                      reply->error() == QNetworkReply::TimeoutError;
                // 1500 ms shows as "no answer within 1.5 s".
                answer.failure =
                    timedOut ? QStringLiteral("no answer within %1 s").arg(kTimeoutMs / 1000.0)
                             : reply->errorString();
                // This lets NodeLink report a stopped node at once instead of waiting out its
                // silence limit.
                answer.refused = reply->error() == QNetworkReply::ConnectionRefusedError;
            }
            handler(answer);
        });
}

}  // namespace tavorin

#pragma once

#include "io/node/node_addresses.h"

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QNetworkReply;

namespace tavorin {

// What a node said to one request, or why it said nothing.
struct NodeReply {
    int httpStatus = 0;  // 0 when it did not answer
    QJsonObject body;
    QString failure;      // why it did not answer ("Connection refused"); empty when it did
    bool refused = false;  // nothing listens at the node's address: its program is not running
    qint64 sentAtMs = 0;  // the planner's wall clock, ms since the Unix epoch
    qint64 receivedAtMs = 0;

    bool answered() const { return httpStatus != 0; }
    bool succeeded() const { return httpStatus >= 200 && httpStatus < 300; }
    // The node's own "error" sentence, else the failure or the HTTP status.
    QString problem() const;
};

// Asks display nodes over HTTP with the planner's token, without ever waiting: every request
// ends in its handler on the main thread, at the latest after kTimeoutMs. The handler is not
// called once `receiver` is gone, nor when the client goes first.
class NodeClient : public QObject {
    Q_OBJECT

public:
    static constexpr int kTimeoutMs = 1500;
    using Handler = std::function<void(const NodeReply&)>;

    // Without a token the requests go without one (and nodes answer 401).
    explicit NodeClient(std::optional<QString> token, QObject* parent = nullptr);
    ~NodeClient() override;

    void get(const NodeAddress& node, const QString& pathAndQuery, QObject* receiver,
             Handler handler);
    void put(const NodeAddress& node, const QString& path, const QJsonObject& body,
             QObject* receiver, Handler handler);
    // A request nobody awaits the answer of (a withdrawal) is given the client as receiver.
    void remove(const NodeAddress& node, const QString& path, QObject* receiver, Handler handler);

private:
    QNetworkRequest request(const NodeAddress& node, const QString& pathAndQuery) const;
    void watch(QNetworkReply* reply, QObject* receiver, Handler handler);

    QNetworkAccessManager manager_;
    const std::optional<QString> token_;
};

}  // namespace tavorin

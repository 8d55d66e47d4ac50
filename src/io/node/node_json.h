#pragma once

#include "io/node/node_addresses.h"
#include "model/result.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace tavorin {

// One screen of a display node, as GET /api/v1/node lists it.
struct RemoteNodeScreen {
    int index = 0;  // from 1
    QString name;
    int width = 0;
    int height = 0;
    double refreshHz = 0;
    bool operator==(const RemoteNodeScreen&) const = default;
};

// A display node as it last answered GET /api/v1/node.
struct NodeInfo {
    NodeAddress address;  // where it was asked
    QString name;
    QString bootId;  // new each time the node starts
    QList<RemoteNodeScreen> screens;
    bool operator==(const NodeInfo&) const = default;
};

// How one screen of a node is doing, from GET /api/v1/node/status.
struct RemoteScreenStatus {
    int index = 0;
    QString state;  // idle, connecting, showing, holding, lost, error
    QString message;
    std::optional<QString> source;
    double fps = 0;
    qint64 framesReceived = 0;
    qint64 framesRepeated = 0;
    qint64 framesDropped = 0;
    std::optional<double> frameAgeMs;
    bool operator==(const RemoteScreenStatus&) const = default;
};

struct NodeStatus {
    QString name;
    QString bootId;
    qint64 nodeTimeMs = 0;
    QList<RemoteScreenStatus> screens;

    const RemoteScreenStatus* screen(int index) const;
};

// The answers read from a node's JSON; an error names what is missing or wrong.
Result<NodeInfo> parseNodeInfo(const QJsonObject& object, const NodeAddress& address);
Result<NodeStatus> parseNodeStatus(const QJsonObject& object);

// "Node NAME · Screen N — W×H", how discovery lists a node's screen.
QString nodeScreenTitle(const QString& nodeName, const RemoteNodeScreen& screen);

}  // namespace tavorin

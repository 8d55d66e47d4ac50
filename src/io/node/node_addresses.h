#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tavorin {

// Where a display node answers: its host and control port.
struct NodeAddress {
    QString host;
    quint16 port = 0;
    bool operator==(const NodeAddress&) const = default;

    // "host:port", with brackets around an IPv6 host.
    QString text() const;
};

// The nodes a setting lists ("host:port,host:port", the form of TAVORIN_NODES), and a sentence
// for each entry that is not one, naming it; those entries are left out.
struct NodeAddresses {
    QList<NodeAddress> addresses;
    QStringList problems;

    static NodeAddresses parse(const QString& setting);
};

}  // namespace tavorin

#pragma once

#include "control/control_api.h"
#include "control/osc_message.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QUdpSocket>

namespace tavorin {

// The OSC side of the control server: reads UDP packets, turns each message into the request
// of the HTTP API it stands for, and sends output states and rates to the clients that
// subscribed. OSC has no login: it listens on the loopback address unless told otherwise.
// Malformed packets and unknown addresses are dropped and counted. Lives on the main thread.
class OscServer : public QObject {
    Q_OBJECT

public:
    static constexpr int kMaxSubscribers = 16;

    OscServer(ControlApi& api, QObject* parent = nullptr);

    // The error says which address and port could not be bound.
    std::optional<QString> listen(const QHostAddress& address, quint16 port);
    quint16 port() const { return socket_.localPort(); }

    qint64 packetsReceived() const { return packets_; }
    qint64 malformedPackets() const { return malformed_; }
    qint64 unknownMessages() const { return unknown_; }
    qint64 refusedMessages() const { return refused_; }

private:
    struct Subscriber {
        QHostAddress address;
        quint16 port;
        bool operator==(const Subscriber&) const = default;
    };

    void readPackets();
    void dispatch(const OscMessage& message, const QHostAddress& sender);
    void request(const QByteArray& method, const QByteArray& path, const QJsonObject& body);
    void sendStates(const QJsonObject& data);
    void sendRates(const QJsonObject& status);
    void sendToSubscribers(const OscMessage& message);

    ControlApi& api_;
    QUdpSocket socket_;
    QList<Subscriber> subscribers_;
    qint64 packets_ = 0;
    qint64 malformed_ = 0;
    qint64 unknown_ = 0;
    qint64 refused_ = 0;
};

}  // namespace tavorin

#pragma once

#include <QHostAddress>
#include <QtGlobal>

#include <optional>

namespace tavorin {

// Where the control server listens and the limits it holds every client to.
struct ControlServerOptions {
    static constexpr quint16 kDefaultHttpPort = 9410;
    static constexpr quint16 kDefaultOscPort = 9411;

    QHostAddress httpAddress = QHostAddress(QHostAddress::LocalHost);
    quint16 httpPort = kDefaultHttpPort;  // 0: any free port
    // OSC over UDP only when set.
    std::optional<QHostAddress> oscAddress;
    quint16 oscPort = kDefaultOscPort;

    int maxRequestsPerSecond = 200;      // per connection, HTTP and WebSocket alike
    int maxEventsPerSecond = 30;         // per WebSocket client, newest state winning
    qint64 maxUnsentEventBytes = 4 << 20;  // per WebSocket client, then closed with 4013
    int maxConnections = 64;
    int heartbeatIntervalMs = 2000;
    int requestTimeoutMs = 10000;  // a request started must arrive whole within this
    int idleTimeoutMs = 120000;    // a kept-alive connection with nothing asked is closed
    int identifyTimeoutMs = 10000;  // a WebSocket client must identify within this
};

}  // namespace tavorin

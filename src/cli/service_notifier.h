#pragma once

#include <QByteArray>

#include <sys/socket.h>
#include <sys/un.h>

#include <chrono>
#include <optional>

namespace tavorin::cli {

// Tells the service manager that started this process how it is doing, as sd_notify(3) does:
// each message is one datagram of "KEY=VALUE" lines sent to the socket named by $NOTIFY_SOCKET
// (a path, or an abstract socket name starting with "@"). The protocol is this one datagram,
// so the few lines here stand in for libsystemd: the program then needs no systemd library and
// works the same without systemd.
class ServiceNotifier {
public:
    // The notifier of this process; nothing when no service manager asked for messages.
    static std::optional<ServiceNotifier> fromEnvironment();

    // How often the manager wants WATCHDOG=1 at the latest ($WATCHDOG_USEC); nothing when it
    // does not watch this process ($WATCHDOG_PID names another one).
    static std::optional<std::chrono::microseconds> watchdogTimeout();

    // Sends one message, such as "READY=1\nSTATUS=Playing"; false when it could not be sent.
    bool notify(const QByteArray& message) const;

private:
    ServiceNotifier(const sockaddr_un& address, socklen_t length);

    sockaddr_un address_;
    socklen_t length_;
};

}  // namespace tavorin::cli

#include "cli/service_notifier.h"

#include <QtGlobal>

#include <unistd.h>

#include <cstddef>
#include <cstring>

namespace tavorin::cli {

std::optional<ServiceNotifier> ServiceNotifier::fromEnvironment() {
    const QByteArray name = qgetenv("NOTIFY_SOCKET");
    const bool isAbstract = name.startsWith('@');
    if (name.size() < 2 || (!isAbstract && !name.startsWith('/'))) {
        return std::nullopt;
    }
    // A path is given with its terminating zero; an abstract name is exactly its bytes.
    const std::size_t length = std::size_t(name.size()) + (isAbstract ? 0 : 1);
    sockaddr_un address{};
    if (length > sizeof(address.sun_path)) {
        return std::nullopt;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
    if (isAbstract) {
        address.sun_path[0] = '\0';
    }
    return ServiceNotifier(address, socklen_t(offsetof(sockaddr_un, sun_path) + length));
}

std::optional<std::chrono::microseconds> ServiceNotifier::watchdogTimeout() {
    bool ok = false;
    const qlonglong timeout = qgetenv("WATCHDOG_USEC").toLongLong(&ok);
    if (!ok || timeout <= 0) {
        return std::nullopt;
    }
    if (qEnvironmentVariableIsSet("WATCHDOG_PID") &&
        qgetenv("WATCHDOG_PID").toLongLong() != qlonglong(::getpid())) {
        return std::nullopt;
    }
    return std::chrono::microseconds(timeout);
}

ServiceNotifier::ServiceNotifier(const sockaddr_un& address, socklen_t length)
    : address_(address), length_(length) {}

bool ServiceNotifier::notify(const QByteArray& message) const {
    const int socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        return false;
    }
    const ssize_t sent =
        ::sendto(socket, message.constData(), std::size_t(message.size()), MSG_NOSIGNAL,
                 reinterpret_cast<const sockaddr*>(&address_), length_);
    ::close(socket);
    return sent == ssize_t(message.size());
}

}  // namespace tavorin::cli

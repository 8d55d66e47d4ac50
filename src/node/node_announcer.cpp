#include "node/node_announcer.h"

#include "io/avahi/avahi_announcer.h"
#include "node/node_service.h"

namespace tavorin {

NodeAnnouncer::NodeAnnouncer(QObject* parent)
    : QObject(parent), avahi_(std::make_unique<AvahiAnnouncer>()) {
    connect(avahi_.get(), &AvahiAnnouncer::failed, this, &NodeAnnouncer::failed);
}

NodeAnnouncer::~NodeAnnouncer() = default;

std::optional<QString> NodeAnnouncer::announce(const NodeService& node) {
    return avahi_->announce(QLatin1String(kServiceType), node.name(), node.controlPort(),
                            {QStringLiteral("name=") + node.name(),
                             QStringLiteral("screens=%1").arg(node.screens().size())});
}

}  // namespace tavorin

#include "io/sharedframes/syphon_server_directory.h"

#include "model/external_id.h"

#include <QStringList>

#include <algorithm>
#include <atomic>
#include <vector>

namespace tavorin {
namespace {

// Room for this many servers at first; more when the library tells of more.
constexpr int kFirstCapacity = 64;
// Servers may appear between two calls: a few more are asked for before giving up.
constexpr int kListAttempts = 4;

// How many servers the last listing found: the next one makes room for them at once rather
// than listing twice.
std::atomic<std::size_t> lastServerCount = 0;

QString valueOf(const SyphonLoader& loader, const TsfServerDescription& description,
                const QString& key) {
    const char* value =
        loader.serverDirectoryClass()->value(&description, key.toUtf8().constData());
    return value != nullptr ? QString::fromUtf8(value) : QString();
}

}  // namespace

QString SyphonServerInfo::displayName() const {
    QStringList parts;
    for (const QString& part : {appName, name}) {
        if (!part.isEmpty()) {
            parts << part;
        }
    }
    return parts.join(QStringLiteral(" · "));
}

SyphonServerInfo describeSyphonServer(const SyphonLoader& loader,
                                      const TsfServerDescription& description) {
    SyphonServerInfo info;
    info.description = description;
    info.uuid = valueOf(loader, description, loader.serverDescriptionUUIDKey());
    info.name = valueOf(loader, description, loader.serverDescriptionNameKey());
    info.appName = valueOf(loader, description, loader.serverDescriptionAppNameKey());
    info.width = valueOf(loader, description, QStringLiteral("width")).toInt();
    info.height = valueOf(loader, description, QStringLiteral("height")).toInt();
    info.clients = valueOf(loader, description, QStringLiteral("clients")).toInt();
    return info;
}

Result<QList<SyphonServerInfo>> listSyphonServers(const SyphonLoader& loader) {
    if (loader.serverDirectoryClass() == nullptr) {
        return Error{loader.loadError().value_or(QStringLiteral("Syphon framework not loaded."))};
    }
    // The library answers how many servers there are, whatever the room it was given: every
    // one is listed.
    const std::size_t expected = lastServerCount.load(std::memory_order_relaxed);
    std::vector<TsfServerDescription> descriptions(
        std::max<std::size_t>(kFirstCapacity, expected + expected / 8 + 1));
    int count = 0;
    for (int attempt = 0; attempt < kListAttempts; ++attempt) {
        char error[512] = {};
        count = loader.serverDirectoryClass()->list_servers(
            descriptions.data(), int(descriptions.size()), error, sizeof error);
        if (count < 0) {
            return Error{QString::fromUtf8(error)};
        }
        if (std::size_t(count) <= descriptions.size()) {
            break;
        }
        descriptions.resize(std::size_t(count) + std::size_t(count) / 8 + 1);
    }
    lastServerCount.store(std::size_t(count), std::memory_order_relaxed);
    QList<SyphonServerInfo> servers;
    const std::size_t listed = std::min(std::size_t(count), descriptions.size());
    servers.reserve(qsizetype(listed));
    for (std::size_t i = 0; i < listed; ++i) {
        servers << describeSyphonServer(loader, descriptions[i]);
    }
    return servers;
}

std::optional<SyphonServerInfo> findSyphonServer(const QList<SyphonServerInfo>& servers,
                                                 const QString& externalId) {
    const QString key = ExternalId(externalId).valueOrText(u"syphon");
    for (const SyphonServerInfo& server : servers) {
        if ((!server.uuid.isEmpty() && server.uuid == key) || server.displayName() == key ||
            (!server.name.isEmpty() && server.name == key)) {
            return server;
        }
    }
    return std::nullopt;
}

}  // namespace tavorin

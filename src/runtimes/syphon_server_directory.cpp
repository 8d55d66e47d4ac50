#include "runtimes/syphon_server_directory.h"

#include <QStringList>

#include <vector>

namespace tavorin {
namespace {

constexpr int kListCapacity = 256;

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
    std::vector<TsfServerDescription> descriptions(kListCapacity);
    char error[512] = {};
    const int count = loader.serverDirectoryClass()->list_servers(
        descriptions.data(), kListCapacity, error, sizeof error);
    if (count < 0) {
        return Error{QString::fromUtf8(error)};
    }
    QList<SyphonServerInfo> servers;
    for (int i = 0; i < count && i < kListCapacity; ++i) {
        servers << describeSyphonServer(loader, descriptions[std::size_t(i)]);
    }
    return servers;
}

std::optional<SyphonServerInfo> findSyphonServer(const QList<SyphonServerInfo>& servers,
                                                 const QString& externalId) {
    const QString key = QString(externalId).remove(QStringLiteral("syphon:"));
    for (const SyphonServerInfo& server : servers) {
        if ((!server.uuid.isEmpty() && server.uuid == key) || server.displayName() == key ||
            (!server.name.isEmpty() && server.name == key)) {
            return server;
        }
    }
    return std::nullopt;
}

}  // namespace tavorin

#include "runtimes/decklink_discovery.h"

namespace tavorin {
namespace {

QString discoveryId(const DeckLinkDeviceInfo& device) {
    return QStringLiteral("decklink:") + QString::number(device.persistentId);
}

}  // namespace

QList<DetectedSource> DeckLinkDiscovery::sources() const {
    QList<DetectedSource> sources;
    for (const DeckLinkDeviceInfo& device : loader_.getAllDevices()) {
        if (device.hasInput) {
            sources.append({discoveryId(device), device.displayName, SourceType::decklink,
                            std::nullopt, std::nullopt, std::nullopt});
        }
    }
    return sources;
}

QList<DetectedOutput> DeckLinkDiscovery::outputs() const {
    QList<DetectedOutput> outputs;
    for (const DeckLinkDeviceInfo& device : loader_.getAllDevices()) {
        if (device.hasOutput) {
            outputs.append({discoveryId(device), device.displayName, OutputType::sdiOutput,
                            QStringLiteral("SDI"), device.modelName, QStringLiteral("SDI"),
                            std::nullopt, std::nullopt});
        }
    }
    return outputs;
}

}  // namespace tavorin

/*
 * Turns the SDI cards the loader reports into discovered sources and outputs, each keyed by an
 * external id built from the card's persistent id. It also reports why nothing can be listed when
 * the driver is unavailable. Every call asks the loader afresh, so the lists follow cards as they
 * come and go.
 */
#include "io/sdi/decklink_discovery.h"

#include "model/external_id.h"

namespace tavorin {
namespace {

QString discoveryId(const DeckLinkDeviceInfo& device) {
    // Built from the persistent id, not the driver's index, so the id keeps naming the same card
    // when indexes shift.
    return ExternalId::make(u"decklink", QString::number(device.persistentId));
}

}  // namespace

DeckLinkDiscovery::DeckLinkDiscovery(const DeckLinkLoader& loader) : loader_(loader) {}

QList<DetectedSource> DeckLinkDiscovery::sources() {
    QList<DetectedSource> sources;
    for (const DeckLinkDeviceInfo& device : loader_.getAllDevices()) {
        // Only cards that report an input become sources, each under its display name.
        if (device.hasInput) {
            sources.append({.id = discoveryId(device),
                            .name = device.displayName,
                            .type = SourceType::decklink});
        }
    }
    return sources;
}

QList<DetectedOutput> DeckLinkDiscovery::outputs(RefreshMode mode) {
    // Any mode other than a full refresh lists no outputs at all.
    if (mode != RefreshMode::full) {
        return {};
    }
    QList<DetectedOutput> outputs;
    for (const DeckLinkDeviceInfo& device : loader_.getAllDevices()) {
        if (device.hasOutput) {
            outputs.append({.id = discoveryId(device),
                            .name = device.displayName,
                            .type = OutputType::sdiOutput,
                            .group = QStringLiteral("SDI"),
                            .device = device.modelName,
                            .port = QStringLiteral("SDI")});
        }
    }
    return outputs;
}

std::optional<QString> DeckLinkDiscovery::missingRuntime() const {
    // Nothing is missing once the driver is available.
    if (loader_.isAvailable()) {
        return std::nullopt;
    }
    // A driver that loaded but cannot serve cards (a malformed configuration) says why itself.
    return loader_.driverError().value_or(QStringLiteral("DeckLink drivers not installed"));
}

}  // namespace tavorin

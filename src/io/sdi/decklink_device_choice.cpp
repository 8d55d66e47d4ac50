/*
 * Picks an SDI card by its driver index, for capture and for play-out. An external id that names a
 * persistent id wins when a card with the needed capability carries that id. Outputs then try name
 * matching, and both kinds then fall back to the first capable card. The capability is passed as a
 * pointer to a bool member, so one search serves both inputs and outputs.
 */
#include "io/sdi/decklink_device_choice.h"

#include "model/external_id.h"

namespace tavorin {

std::optional<std::int64_t> deckLinkPersistentId(const std::optional<QString>& externalId) {
    const std::optional<QString> value =
        externalId ? ExternalId(*externalId).valueOf(u"decklink") : std::nullopt;
    // Nothing when the external id is absent or holds no "decklink" value.
    if (!value) {
        return std::nullopt;
    }
    bool isNumber = false;
    // Text that is not a whole number, such as "decklink:abc", fails the parse and yields nothing
    // rather than 0.
    const qint64 id = value->toLongLong(&isNumber);
    return isNumber ? std::optional<std::int64_t>(id) : std::nullopt;
}

namespace {

using Capability = bool DeckLinkDeviceInfo::*;

std::optional<int> findByPersistentId(const QList<DeckLinkDeviceInfo>& devices,
                                      Capability capability,
                                      const std::optional<QString>& externalId) {
    const auto persistentId = deckLinkPersistentId(externalId);
    for (const DeckLinkDeviceInfo& device : devices) {
        // Without a parsed id no card matches, so the caller falls through to its next choice.
        if (persistentId && device.*capability && device.persistentId == *persistentId) {
            return device.index;
        }
    }
    return std::nullopt;
}

bool matchesName(const DeckLinkDeviceInfo& device, const QString& name) {
    // The emptiness checks matter because QString::contains of an empty string is true: without
    // them, an empty model name or an empty `name` would match every card. For example, name "Card
    // A (2)" matches a card whose model is "Card A".
    return device.displayName == name || device.modelName == name ||
           (!device.modelName.isEmpty() && name.contains(device.modelName)) ||
           (!name.isEmpty() && device.displayName.contains(name));
}

// Returns the card's own `index`, not its position in the list, since the loader skips unreadable
// cards.
std::optional<int> findFirst(const QList<DeckLinkDeviceInfo>& devices, Capability capability) {
    for (const DeckLinkDeviceInfo& device : devices) {
        if (device.*capability) {
            return device.index;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<int> findOutputDeviceIndex(const DeckLinkLoader& loader, const QString& name,
                                         const std::optional<QString>& externalId) {
    const QList<DeckLinkDeviceInfo> devices = loader.getAllDevices();
    if (auto byId = findByPersistentId(devices, &DeckLinkDeviceInfo::hasOutput, externalId)) {
        return byId;
    }
    for (const DeckLinkDeviceInfo& device : devices) {
        if (device.hasOutput && matchesName(device, name)) {
            return device.index;
        }
    }
    return findFirst(devices, &DeckLinkDeviceInfo::hasOutput);
}

std::optional<int> findInputDeviceIndex(const DeckLinkLoader& loader,
                                        const std::optional<QString>& externalId) {
    const QList<DeckLinkDeviceInfo> devices = loader.getAllDevices();
    if (auto byId = findByPersistentId(devices, &DeckLinkDeviceInfo::hasInput, externalId)) {
        return byId;
    }
    return findFirst(devices, &DeckLinkDeviceInfo::hasInput);
}

}  // namespace tavorin

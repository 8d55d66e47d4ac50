/*
 * Wraps the card-driver bridge. Availability and load errors are read once in the constructor.
 * Device lists are fetched from the bridge on every call and converted from the bridge's
 * fixed-size records into DeckLinkDeviceInfo values.
 */
#include "io/sdi/decklink_loader.h"

#include "diagnostics/tv_log.h"
#include "io/sdi/decklink_bridge.h"

#include <cstring>

namespace tavorin {
namespace {

QString nameField(const char* field, std::size_t capacity) {
    // strnlen stops at the array's end, so a name field with no terminating NUL still reads no
    // further than its capacity.
    return QString::fromUtf8(field, qsizetype(::strnlen(field, capacity)));
}

DeckLinkDeviceInfo fromBridgeRecord(const DLBridgeDeviceInfo& record) {
    return {
        .index = record.index,
        .displayName = nameField(record.displayName, sizeof(record.displayName)),
        .modelName = nameField(record.modelName, sizeof(record.modelName)),
        .persistentId = record.persistentId,
        .hasInput = record.hasInput != 0,
        .hasOutput = record.hasOutput != 0,
        .videoInputConnections = record.videoInputConnections,
        .videoOutputConnections = record.videoOutputConnections,
    };
}

}  // namespace

DeckLinkLoader& DeckLinkLoader::shared() {
    // A function-local static, built with the process-wide bridge on the first call; C++ makes
    // that construction happen once even when threads race to it.
    static DeckLinkLoader loader(DeckLinkBridge::shared());
    return loader;
}

DeckLinkLoader::DeckLinkLoader(DeckLinkBridge& bridge)
    : bridge_(bridge), isAvailable_(bridge.isAvailable()) {
    if (isAvailable_) {
        tvLog(QStringLiteral("[DeckLinkLoader] DeckLink API available"));
        return;
    }
    // Falls back to a generic text when the bridge gives no error string.
    const char* error = bridge.loadError();
    loadError_ = error != nullptr ? QString::fromUtf8(error)
                                  : QStringLiteral("DeckLink API not available (unknown error)");
    // An empty driver reason leaves driverError_ unset instead of holding an empty text.
    if (const std::string reason = bridge.driverError(); !reason.empty()) {
        driverError_ = QString::fromStdString(reason);
    }
    tvLog(QStringLiteral("[DeckLinkLoader] ") + *loadError_);
}

QList<DeckLinkDeviceInfo> DeckLinkLoader::getAllDevices() const {
    QList<DeckLinkDeviceInfo> devices;
    if (!isAvailable_) {
        return devices;
    }
    // Indexes the bridge cannot describe are skipped, so a card's position in the list can differ
    // from its index.
    const int count = bridge_.deviceCount();
    for (int index = 0; index < count; ++index) {
        if (auto device = getDeviceInfo(index)) {
            devices.append(*device);
        }
    }
    return devices;
}

std::optional<DeckLinkDeviceInfo> DeckLinkLoader::getDeviceInfo(int index) const {
    DLBridgeDeviceInfo record;
    // The record is converted only when the bridge reports success.
    if (!isAvailable_ || !bridge_.deviceInfo(index, &record)) {
        return std::nullopt;
    }
    return fromBridgeRecord(record);
}

}  // namespace tavorin

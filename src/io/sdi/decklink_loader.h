#pragma once

#include "io/sdi/decklink_device_info.h"

#include <QList>
#include <QString>

#include <optional>

namespace tavorin {

class DeckLinkBridge;

// Tells whether SDI cards can be used and which exist. Availability is fixed at creation and
// read from any thread; the device lists are asked of the bridge afresh on every call.
class DeckLinkLoader {
public:
    // Over the process-wide bridge, created on first use.
    static DeckLinkLoader& shared();

    explicit DeckLinkLoader(DeckLinkBridge& bridge);

    bool isAvailable() const { return isAvailable_; }
    const std::optional<QString>& loadError() const { return loadError_; }
    // Why a driver that loaded cannot serve cards, in its own words; none when it can or when
    // no driver loaded.
    const std::optional<QString>& driverError() const { return driverError_; }
    DeckLinkBridge& bridge() const { return bridge_; }

    // Every readable card in the driver's order; empty when not available.
    QList<DeckLinkDeviceInfo> getAllDevices() const;
    std::optional<DeckLinkDeviceInfo> getDeviceInfo(int index) const;

private:
    DeckLinkBridge& bridge_;
    bool isAvailable_ = false;
    std::optional<QString> loadError_;
    std::optional<QString> driverError_;
};

}  // namespace tavorin

#pragma once

#include <QString>

#include <cstdint>

namespace tavorin {

// One SDI card as the driver describes it. `index` is its place in the driver's walk and may
// change when cards come and go; `persistentId` does not.
struct DeckLinkDeviceInfo {
    int index = 0;
    QString displayName;
    QString modelName;
    std::int64_t persistentId = 0;
    bool hasInput = false;
    bool hasOutput = false;
    std::uint32_t videoInputConnections = 0;
    std::uint32_t videoOutputConnections = 0;

    bool operator==(const DeckLinkDeviceInfo&) const = default;
};

}  // namespace tavorin

#pragma once

#include "discovery/discovery_provider.h"
#include "io/sdi/decklink_loader.h"

namespace tavorin {

// SDI cards: their inputs as sources on every refresh, their outputs as destinations only on a
// full refresh. Both are identified as "decklink:" + the card's persistent id, which the SDI
// capture and output pick their card by. Nothing is listed while the driver is unavailable.
class DeckLinkDiscovery : public DiscoveryProvider {
public:
    explicit DeckLinkDiscovery(const DeckLinkLoader& loader = DeckLinkLoader::shared());

    QList<DetectedSource> sources() override;
    QList<DetectedOutput> outputs(RefreshMode mode) override;
    std::optional<QString> missingRuntime() const override;

private:
    const DeckLinkLoader& loader_;
};

}  // namespace tavorin

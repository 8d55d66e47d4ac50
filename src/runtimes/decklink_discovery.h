#pragma once

#include "model/detected_output.h"
#include "model/detected_source.h"
#include "runtimes/decklink_loader.h"

#include <QList>

namespace tavorin {

// Lists SDI cards for discovery: their inputs as sources and their outputs as destinations,
// each identified as "decklink:" + the card's persistent id. Both lists are empty when the
// driver is unavailable.
class DeckLinkDiscovery {
public:
    explicit DeckLinkDiscovery(const DeckLinkLoader& loader = DeckLinkLoader::shared())
        : loader_(loader) {}

    QList<DetectedSource> sources() const;
    QList<DetectedOutput> outputs() const;

private:
    const DeckLinkLoader& loader_;
};

}  // namespace tavorin

#include "discovery/discovery_registry.h"

#include "discovery/camera_discovery.h"
#include "discovery/decklink_discovery.h"
#include "discovery/display_discovery.h"
#include "discovery/ndi_discovery.h"
#include "discovery/syphon_discovery.h"

namespace tavorin {

std::vector<std::unique_ptr<DiscoveryProvider>> standardDiscoveryProviders() {
    std::vector<std::unique_ptr<DiscoveryProvider>> providers;
    providers.push_back(std::make_unique<NDIDiscovery>());
    providers.push_back(std::make_unique<SyphonDiscovery>());
    providers.push_back(std::make_unique<CameraDiscovery>());
    providers.push_back(std::make_unique<DeckLinkDiscovery>());
    providers.push_back(std::make_unique<DisplayDiscovery>());
    return providers;
}

}  // namespace tavorin

#include "discovery/discovery_registry.h"

#include "io/camera/camera_discovery.h"
#include "io/sdi/decklink_discovery.h"
#include "io/display/display_discovery.h"
#include "io/ndi/ndi_discovery.h"
#include "io/sharedframes/syphon_discovery.h"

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

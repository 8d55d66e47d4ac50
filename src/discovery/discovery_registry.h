#pragma once

#include "discovery/discovery_provider.h"

#include <memory>
#include <vector>

namespace tavorin {

// Every discovery provider this build has, in the order their sources are collected: NDI
// senders, shared-frames servers, cameras, card inputs, then displays.
std::vector<std::unique_ptr<DiscoveryProvider>> standardDiscoveryProviders();

}  // namespace tavorin

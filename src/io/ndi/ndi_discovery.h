#pragma once

#include "discovery/discovery_provider.h"
#include "io/ndi/ndi_loader.h"

namespace tavorin {

// The NDI senders on the network, through one finder of the NDI runtime created on the first
// refresh and kept, so the network is watched between refreshes; asking it never waits. Also
// offers the local NDI output while the runtime is loaded.
class NDIDiscovery : public DiscoveryProvider {
public:
    explicit NDIDiscovery(const NDILoader& loader = NDILoader::shared());
    ~NDIDiscovery() override;
    NDIDiscovery(const NDIDiscovery&) = delete;
    NDIDiscovery& operator=(const NDIDiscovery&) = delete;

    QList<DetectedSource> sources() override;
    QList<DetectedOutput> outputs(RefreshMode mode) override;
    std::optional<QString> missingRuntime() const override;
    // The project's own NDI senders, found under any machine's name.
    bool isOwnOutput(const DetectedSource& source, const QList<Output>& ownOutputs) const override;

private:
    bool ensureFinder();

    const NDILoader& loader_;
    NDIFindInstance* finder_ = nullptr;
};

}  // namespace tavorin

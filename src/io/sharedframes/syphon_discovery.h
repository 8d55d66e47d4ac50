#pragma once

#include "discovery/discovery_provider.h"
#include "io/sharedframes/syphon_loader.h"

namespace tavorin {

// The Shared Frames servers of this user's other applications, read from the library's server
// directory, and the local Shared Frames output while the library is loaded.
class SyphonDiscovery : public DiscoveryProvider {
public:
    explicit SyphonDiscovery(const SyphonLoader& loader = SyphonLoader::shared());

    QList<DetectedSource> sources() override;
    QList<DetectedOutput> outputs(RefreshMode mode) override;
    std::optional<QString> missingRuntime() const override;
    // The servers of this application, whatever their output.
    bool isOwnOutput(const DetectedSource& source, const QList<Output>& ownOutputs) const override;

    // The source one directory entry describes; nothing when it names no server.
    std::optional<DetectedSource> sourceFor(const TsfServerDescription& description) const;

private:
    const SyphonLoader& loader_;
};

}  // namespace tavorin

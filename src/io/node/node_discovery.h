#pragma once

#include "discovery/discovery_provider.h"
#include "io/node/node_directory.h"

#include <memory>

namespace tavorin {

// The screens of the display nodes as outputs: one per screen, "Node NAME · Screen N — W×H",
// an NDI output whose device is "node:NAME" and port "Screen N", sized to the screen. Answers
// from the nodes' last answers and asks them again in the background.
class NodeDiscovery : public DiscoveryProvider {
public:
    // Over the process's directory, made on the first refresh.
    NodeDiscovery() = default;
    explicit NodeDiscovery(std::shared_ptr<NodeDirectory> directory);

    QList<DetectedOutput> outputs(RefreshMode mode) override;
    // The bad entries of TAVORIN_NODES and the nodes that do not answer.
    std::optional<QString> missingRuntime() const override;

private:
    NodeDirectory& directory();

    std::shared_ptr<NodeDirectory> directory_;
};

}  // namespace tavorin

/*
 * Builds two technology descriptions: one that offers node screens through discovery only, and the
 * NDI technology with its output engine replaced by a NodeLinkedEngine wrapping a plain NDI
 * engine.
 */
#include "io/node/node_technology.h"

#include "io/ndi/ndi_technology.h"
#include "io/node/node_discovery.h"
#include "io/node/node_linked_engine.h"

namespace tavorin {

Technology nodeTechnology() {
    return {
        .name = QStringLiteral("Display nodes"),
        .externalIdScheme = QStringLiteral("node"),
        .makeDiscoveryProvider = [] { return std::make_unique<NodeDiscovery>(); },
    };
}

Technology ndiTechnologyWithNodes() {
    Technology ndi = ndiTechnology();
    // No directory is passed, so the engine takes the shared one when its first node output links.
    ndi.makeOutputEngine = [] {
        return std::make_unique<NodeLinkedEngine>(std::make_unique<NDIOutputEngine>());
    };
    return ndi;
}

}  // namespace tavorin

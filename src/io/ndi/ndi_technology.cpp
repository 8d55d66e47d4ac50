#include "io/ndi/ndi_technology.h"

#include "io/ndi/ndi_discovery.h"
#include "io/ndi/ndi_loader.h"
#include "io/ndi/ndi_output_engine.h"
#include "io/ndi/ndi_receive_backend.h"
#include "io/ndi/ndi_runtime_finding.h"

namespace tavorin {

// Registers NDI as one source type and one output type, with factories for the receive backend,
// output engine and discovery, each built with its default loader.
Technology ndiTechnology() {
    return {
        .name = QStringLiteral("NDI"),
        .externalIdScheme = QStringLiteral("ndi"),
        .sources = {{SourceType::ndi, QStringLiteral("NDI"), QStringLiteral("network")}},
        .outputs = {{OutputType::ndiOutput, QStringLiteral("NDI Output"), QStringLiteral("network"),
                     QStringLiteral("network"), QStringLiteral(" NDI")}},
        .makeCaptureBackend = [] { return std::make_unique<NDIReceiveBackend>(); },
        .makeOutputEngine = [] { return std::make_unique<NDIOutputEngine>(); },
        .makeDiscoveryProvider = [] { return std::make_unique<NDIDiscovery>(); },
        .checkRuntime =
            [](const QList<DetectedSource>&) {
                // The detected sources are ignored; the report comes from the shared loader and
                // its default candidate paths.
                return ndiFinding(NDILoader::shared(), NDILoader::defaultCandidates());
            },
    };
}

}  // namespace tavorin
